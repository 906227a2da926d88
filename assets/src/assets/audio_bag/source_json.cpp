/*
 * Writes source records as JSON objects; the pair's form nests two identities through the first
 * overload, and keys keep the order in which they are assigned.
 */
#include <nlohmann/json.hpp>

#include "assets/audio_bag.h"

namespace assets::audio_bag {

void to_json(nlohmann::ordered_json& json, const AudioSourceIdentity& identity) {
  json = nlohmann::ordered_json::object();
  json["source_archive"] = identity.source_archive;
  json["entry_id"] = identity.entry_id;
  json["payload_len"] = identity.payload_len;
  json["source_sha256"] = identity.source_sha256;
}

void to_json(nlohmann::ordered_json& json, const AudioIndexSources& sources) {
  json = nlohmann::ordered_json::object();
  json["idx"] = sources.idx;
  json["bag"] = sources.bag;
}

}  // namespace assets::audio_bag
