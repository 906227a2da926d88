#pragma once

// The saved form of the system's hash maps (util::lookup_hasher::LookupMap):
// a map, its entries in ascending order of their encoded key bytes. The
// writer copies the entries into key order first, so the table's own order
// never reaches a file; of a key read twice the later value stays.

#include <map>
#include <utility>

#include "util/lookup_hasher.h"
#include "util/save_codec/forms.h"

template <class K, class V, class E>
struct util::save_codec::ProxyForm<util::lookup_hasher::LookupMap<K, V, E>> {
  using Proxy = std::map<K, V>;
  static Proxy to_proxy(const util::lookup_hasher::LookupMap<K, V, E>& map) { return Proxy(map.begin(), map.end()); }
  static void from_proxy(util::lookup_hasher::LookupMap<K, V, E>& map, Proxy&& entries) {
    map.clear();
    map.reserve(entries.size());
    for (auto& [key, value] : entries) map.insert_or_assign(key, std::move(value));
  }
};
