#pragma once

// The records in which the generator receives the buildings, civilians,
// props, trees, neutral spawn types and tech buildings a map may get.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace map::rmg::urban_catalog {

using Cell = std::pair<std::int16_t, std::int16_t>;

struct UrbanStructure {
  std::string name;
  std::optional<std::vector<Cell>> foot;  // absent: the rules register no such building
  friend bool operator==(const UrbanStructure&, const UrbanStructure&) = default;
};

struct UrbanFoot {
  std::string name;
  bool known = false;
  friend bool operator==(const UrbanFoot&, const UrbanFoot&) = default;
};

// Neutral spawn types, split by whether they move on water.
struct SpawnFoots {
  std::vector<std::string> infantry_land;
  std::vector<std::string> vehicles_land;
  std::vector<std::string> infantry_water;
  std::vector<std::string> vehicles_water;
  friend bool operator==(const SpawnFoots&, const SpawnFoots&) = default;
};

struct UrbanCatalog {
  std::vector<UrbanStructure> structures;
  std::vector<UrbanFoot> infantry;
  std::vector<UrbanFoot> vehicles;
  std::vector<UrbanStructure> surveyed;
  std::vector<std::string> street_trees;
  std::vector<UrbanStructure> farms;
  std::vector<UrbanStructure> landmarks;
  std::vector<UrbanStructure> derelicts;
  SpawnFoots civilians;
  SpawnFoots animals;
  SpawnFoots wild;
  friend bool operator==(const UrbanCatalog&, const UrbanCatalog&) = default;
};

// A tech building the map may receive; the foot's offsets are relative to
// the anchor cell.
struct TechType {
  std::string name;
  std::vector<Cell> foot;
  friend bool operator==(const TechType&, const TechType&) = default;
};

}  // namespace map::rmg::urban_catalog
