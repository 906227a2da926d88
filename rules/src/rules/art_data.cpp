#include "rules/art_data.h"

#include "assets/mix_hash.h"
#include "util/sha1.h"

namespace rules::art_data {

std::int32_t art_native_crc(const ini_parser::IniFile& art) {
  const util::sha1::Sha1Digest digest =
      util::sha1::sha1_bytes(art.save_to_pipe_without(std::nullopt, kArtCrcSkippedKeys));
  return static_cast<std::int32_t>(assets::mix_hash::crc_engine(digest));
}

}  // namespace rules::art_data
