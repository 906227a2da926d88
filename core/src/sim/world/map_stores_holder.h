#pragma once

// Holds the world's map stores (map_stores.h) behind a pointer: copied
// deeply, moved by the pointer. A world that was moved from holds none and
// may only be destroyed or assigned.

#include <memory>

namespace sim::world::map_stores {

struct MapStores;

class MapStoresHolder {
 public:
  MapStoresHolder();
  MapStoresHolder(const MapStoresHolder& other);
  MapStoresHolder(MapStoresHolder&& other) noexcept;
  MapStoresHolder& operator=(const MapStoresHolder& other);
  MapStoresHolder& operator=(MapStoresHolder&& other) noexcept;
  ~MapStoresHolder();

  MapStores& operator*() { return get(); }
  const MapStores& operator*() const { return get(); }
  MapStores* operator->() { return &get(); }
  const MapStores* operator->() const { return &get(); }

 private:
  MapStores& get() const;
  std::unique_ptr<MapStores> stores_;
};

}  // namespace sim::world::map_stores
