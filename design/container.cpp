/*
 * Turns a design file on disk into its text. The whole file is read into memory first, and its
 * leading bytes then choose the branch: plain bytes are moved out, gzip is inflated from memory,
 * and a ZIP archive is opened again by its path. Each append to the result is preceded by a check
 * against the size limit, so at most one chunk is unpacked beyond it. Failures leave as a
 * DesignError that begins with the path, while smart pointers close whatever is open.
 */
#include "design/container.h"

#include <unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "design/error.h"

namespace volo::design {

namespace {

// 1024 full chunks make exactly 64 MiB and pass; one byte more fails.
constexpr std::size_t chunk_bytes = 64 * 1024;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw DesignError(path + ": " + what);
}

std::string too_large(std::string_view what) {
  return std::string(what) + " expands beyond 64 MiB; a design is far smaller";
}

// The file's bytes, at most the limit: a device or a pipe that never ends
// is stopped there.
std::string read_file(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) fail(path, std::string("cannot be read: ") + std::strerror(errno));
  std::string bytes;
  char chunk[chunk_bytes];
  while (true) {
    // With an element size of 1 the result counts bytes, so a short last chunk is counted exactly.
    std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    // Zero means the end or an error; ferror after the loop tells them apart.
    if (got == 0) break;
    if (bytes.size() + got > max_design_bytes)
      fail(path, "larger than 64 MiB; a design is far smaller");
    bytes.append(chunk, got);
  }
  // On Linux a directory can be opened but fails at its first read; without this test it would
  // pass for an empty design.
  if (std::ferror(file.get())) fail(path, std::string("cannot be read: ") + std::strerror(errno));
  return bytes;
}

// compare stops at the end of a shorter string, so an empty or one-byte file matches no two-byte
// magic.
bool starts_with(const std::string& bytes, std::string_view magic) {
  return bytes.compare(0, magic.size(), magic) == 0;
}

// Every gzip member of the stream, one after another, as gzip itself reads
// them.
std::string gunzip(const std::string& path, const std::string& packed) {
  // The zeroed fields select zlib's own allocators and give inflateInit2 the null input it needs.
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and check the gzip trailer.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) fail(path, "cannot start to unpack gzip");
  // Set up only once the init has succeeded, so that inflateEnd also runs when fail throws.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, &inflateEnd);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  // The cast loses nothing, because read_file has capped the size at 64 MiB.
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string text;
  char chunk[chunk_bytes];
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    int status = inflate(&stream, Z_NO_FLUSH);
    std::size_t got = sizeof chunk - stream.avail_out;
    if (text.size() + got > max_design_bytes) fail(path, too_large("the gzip stream"));
    text.append(chunk, got);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      // Input is left after a member's end, so another member follows. The reset keeps the input
      // position, and the text goes on growing across members.
      inflateReset(&stream);
    } else if (status == Z_BUF_ERROR && stream.avail_in == 0) {
      // All the input was given at once, so a call that can make no progress with none left means
      // a truncated stream.
      fail(path, "unreadable gzip stream: it ends before its data does");
    } else if (status != Z_OK) {
      fail(path,
           std::string("unreadable gzip stream: ") + (stream.msg ? stream.msg : "damaged data"));
    }
  }
  return text;
}

// The archive's design: rocket.ork, or else its only entry ending in .ork.
bool find_design_entry(unzFile archive, std::string& name) {
  if (unzLocateFile(archive, "rocket.ork", 1) == UNZ_OK) {
    name = "rocket.ork";
    return true;
  }
  int found = 0;
  std::string candidate;
  for (int status = unzGoToFirstFile(archive); status == UNZ_OK;
       status = unzGoToNextFile(archive)) {
    char entry[512];
    if (unzGetCurrentFileInfo64(archive, nullptr, entry, sizeof entry, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
      continue;
    std::string_view text(entry);
    // More than four characters are required, so an entry named just ".ork" does not count.
    if (text.size() > 4 && text.substr(text.size() - 4) == ".ork") {
      ++found;
      candidate = entry;
    }
  }
  // With two or more candidates there is no telling which is meant, so that fails just as none
  // does.
  if (found != 1) return false;
  name = candidate;
  // The scan has run past the last entry; unzip reads the current one, so the match must be made
  // current again.
  return unzLocateFile(archive, name.c_str(), 1) == UNZ_OK;
}

std::string unzip(const std::string& path, std::string& entry) {
  std::unique_ptr<void, int (*)(unzFile)> archive(unzOpen64(path.c_str()), &unzClose);
  if (!archive) fail(path, "unreadable ZIP archive: its directory is missing or damaged");
  if (!find_design_entry(archive.get(), entry))
    fail(path, "the ZIP archive holds no rocket.ork; expected a design archive");
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    fail(path, "unreadable ZIP archive: the entry of " + entry + " is damaged");
  // The header's own figure first, then the count of what really comes out.
  if (info.uncompressed_size > max_design_bytes) fail(path, too_large(entry));
  if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
    fail(path, "unreadable ZIP archive: " + entry + " is damaged or packed in an unknown way");
  std::string text;
  char chunk[chunk_bytes];
  int got = 0;
  while ((got = unzReadCurrentFile(archive.get(), chunk, sizeof chunk)) > 0) {
    if (text.size() + static_cast<std::size_t>(got) > max_design_bytes) {
      unzCloseCurrentFile(archive.get());
      fail(path, too_large(entry));
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  // minizip reports a checksum mismatch only on closing an entry read to its end. The entry is
  // closed before a failed read is reported, and that read error takes precedence.
  int closed = unzCloseCurrentFile(archive.get());
  if (got < 0) fail(path, "unreadable ZIP archive: the data of " + entry + " is damaged");
  if (closed == UNZ_CRCERROR)
    fail(path, "unreadable ZIP archive: " + entry +
                   " fails its checksum (damaged, or its size misstated)");
  return text;
}

}  // namespace

DesignText read_design_text(const std::string& path) {
  std::string bytes = read_file(path);
  DesignText design;
  design.source = path;
  if (starts_with(bytes, "PK")) {
    std::string entry;
    design.text = unzip(path, entry);
    design.container = Container::zip;
    // unzip has filled in the entry's name by now.
    design.source = path + " (" + entry + ")";
  } else if (starts_with(bytes, "\x1f\x8b")) {
    design.text = gunzip(path, bytes);
    design.container = Container::gzip;
  } else {
    design.text = std::move(bytes);
  }
  return design;
}

}  // namespace volo::design
