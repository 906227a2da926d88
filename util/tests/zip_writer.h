/*
 * Turns a list of ZipItem values into an archive on disk, and moves raw bytes between files and
 * vectors. The three factories set an item's kind, and write_zip branches on that kind while
 * adding entries in list order. libzip writes the archive out only in the final zip_close.
 */
#pragma once

// Writes small ZIP archives for tests with libzip: files (stored or
// deflated), folders and Unix symbolic links, names taken byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

struct ZipItem {
  enum class Kind { File, Folder, Link };
  std::string name;
  std::string data;  // a link's target for links
  Kind kind = Kind::File;
  bool deflate = false;

  static ZipItem file(std::string name, std::string data, bool deflate = false) {
    return {std::move(name), std::move(data), Kind::File, deflate};
  }
  static ZipItem folder(std::string name) { return {std::move(name), {}, Kind::Folder, false}; }
  static ZipItem link(std::string name, std::string target) {
    return {std::move(name), std::move(target), Kind::Link, false};
  }
};

// An existing archive at the path is replaced. A failed ASSERT returns from this function only, so
// the caller runs on.
inline void write_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << "zip_open failed: " << error;
  for (const auto& item : items) {
    zip_int64_t index = -1;
    if (item.kind == ZipItem::Kind::Folder) {
      index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // The last argument, 0, leaves the buffer with item.data, which has to stay unchanged until
      // zip_close reads it.
      zip_source_t* source = zip_source_buffer(archive, item.data.data(), item.data.size(), 0);
      ASSERT_NE(source, nullptr);
      index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_RAW);
      // A successful zip_file_add takes over the source, so it is freed here only after a failure.
      if (index < 0) zip_source_free(source);
    }
    ASSERT_GE(index, 0) << item.name << ": " << zip_strerror(archive);
    const auto u = static_cast<zip_uint64_t>(index);
    if (item.kind == ZipItem::Kind::File) {
      ASSERT_EQ(zip_set_file_compression(archive, u, item.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0), 0);
    }
    if (item.kind == ZipItem::Kind::Link) {
      ASSERT_EQ(zip_set_file_compression(archive, u, ZIP_CM_STORE, 0), 0);
      // The Unix mode goes in the high 16 bits: S_IFLNK | 0777 is 0xA1FF, giving 0xA1FF0000.
      // Without it the entry would read as a plain file holding the target's text.
      ASSERT_EQ(zip_file_set_external_attributes(archive, u, 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
                0);
    }
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// A file that can't be opened gives an empty vector, just as an empty file does.
inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support
