#pragma once

// Brings the interface catalog into a loaded game string table: English
// answers the labels the table lacks, the selected language, the mod strings
// and the string-key view override its own texts. Called once the table is
// loaded and again after the string-key view was toggled.
//
// Precedence of what the table shows for a label, highest first: the label
// itself (string-key view), the mod's strings for the language, the mod's
// default strings, the selected language, the table's own text
// pseudo-localised (pseudo-language only), the table's own text, English.

namespace assets::csf_file {
class CsfFile;
}

namespace i18n {

struct Catalog;

// Replaces the table's override and fallback layers from CATALOG, holding
// read access throughout.
void apply(assets::csf_file::CsfFile& table);

// The same from a catalog the caller holds, with labels shown or not.
void apply_catalog(const Catalog& catalog, bool show_keys, assets::csf_file::CsfFile& table);

}  // namespace i18n
