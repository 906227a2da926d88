#pragma once

// The retail engine's INI dialect: files of sections of key=value lines, read
// line by line with the engine's limits, looked up through tables of 32-bit
// name CRCs sorted with the retail sort and searched by binary search (which
// decides how repeated keys, repeated sections and CRC collisions answer).
//
// Text is UTF-8; files arrive as 8-bit bytes, each byte becoming the
// character of the same number (widened text), and names go back to those
// bytes wherever a CRC or canonical text is computed. Name comparisons are
// byte-exact and case-sensitive.
//
// A section keeps every written line (repeated keys too) for the canonical
// text, the first value of each key for plain iteration, and per key the
// values of the rules layers laid over it (the projection). Sections and
// files are plain values; copies are deep.
//
// The concepts have their own headers: ini_parser/lines.h (cutting and
// lexing lines, name CRCs), ini_parser/crc_index.h (the sorted CRC indexes),
// ini_parser/section.h (IniSection), ini_parser/file.h (IniFile) and
// ini_parser/saved_form.h (their saved forms). This header gathers them.

#include "rules/ini_parser/crc_index.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_parser/lines.h"
#include "rules/ini_parser/saved_form.h"
#include "rules/ini_parser/section.h"
