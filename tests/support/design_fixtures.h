// Small designs written by the tests themselves: the design program's XML
// around a few parts, and the files that hold it (plain, ZIP, gzip).
#pragma once

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace volo::design::fixtures {

// A one-stage rocket: a 10 cm conical nose and a 30 cm tube of 25 mm, both
// 1 mm thick at 1000 kg/m^3, holding an inner tube that mounts a C6 in
// configuration "c6" (and an A8 in "a8"). `tube_parts` go inside the body
// tube; `stage_parts` after it; `rocket_extra` into <rocket>; `simulations`
// into <simulations>.
inline std::string rocket_xml(std::string_view tube_parts = "", std::string_view stage_parts = "",
                              std::string_view rocket_extra = "",
                              std::string_view simulations = "") {
  // The fixed parts fit each other: the mount's outer radius of 9.5 mm less its 0.5 mm wall leaves
  // an 18 mm bore, the diameter of both motors. The motors are as long as the mount, 70 mm, and
  // the overhang lets them stick out by 5 mm. The arguments are inserted as they stand, so each
  // must be well-formed XML or empty.
  std::string xml = R"(<?xml version='1.0' encoding='utf-8'?>
<openrocket version="1.10" creator="test">
  <rocket>
    <name>Test rocket</name>
    <motorconfiguration configid="c6" default="true"><stage number="0" active="true"/></motorconfiguration>
    <motorconfiguration configid="a8"><stage number="0" active="true"/></motorconfiguration>
)";
  // Goes in after the two configurations and before the parts, so it can add further
  // configurations or other settings of the rocket as a whole.
  xml += rocket_extra;
  xml += R"(    <subcomponents>
      <stage>
        <name>Sustainer</name>
        <subcomponents>
          <nosecone>
            <name>Nose</name>
            <material type="bulk" density="1000.0">Plastic</material>
            <length>0.1</length><thickness>0.001</thickness><shape>conical</shape>
            <aftradius>auto 0.0125</aftradius>
          </nosecone>
          <bodytube>
            <name>Tube</name>
            <material type="bulk" density="1000.0">Card</material>
            <length>0.3</length><thickness>0.001</thickness><radius>0.0125</radius>
            <subcomponents>
              <innertube>
                <name>Mount</name>
                <position type="bottom">0.0</position>
                <material type="bulk" density="1000.0">Card</material>
                <length>0.07</length><outerradius>0.0095</outerradius><thickness>0.0005</thickness>
                <motormount>
                  <overhang>0.005</overhang>
                  <motor configid="c6"><manufacturer>Estes</manufacturer><designation>C6</designation><diameter>0.018</diameter><length>0.07</length><delay>5.0</delay></motor>
                  <motor configid="a8"><manufacturer>Estes</manufacturer><designation>A8</designation><diameter>0.018</diameter><length>0.07</length><delay>3.0</delay></motor>
                </motormount>
              </innertube>
)";
  // Follows the inner tube as its sibling, so positions given in these parts refer to the 0.3 m
  // body tube and not to the mount.
  xml += tube_parts;
  xml += R"(            </subcomponents>
          </bodytube>
)";
  // The body tube is closed by now, so these parts come behind it in the stage, where a transition
  // would continue the outline.
  xml += stage_parts;
  xml += R"(        </subcomponents>
      </stage>
    </subcomponents>
  </rocket>
  <simulations>
)";
  // Simulations belong beside the rocket and not inside it, so they are added only after its
  // closing tag.
  xml += simulations;
  xml += R"(  </simulations>
</openrocket>
)";
  return xml;
}

// Every kind of part, with every setting the file has, for a round trip:
// `tube_parts` of rocket_xml, and `stage_parts` after the tube.
inline std::string every_part_xml() {
  // The values differ from part to part, so that a setting lost or swapped in the round trip shows
  // up. Positions count from top, middle and bottom, some of them negative, and several radii are
  // "auto". The parachute opens at 150 m but at apogee in configuration "a8", which refers to the
  // id that rocket_xml declares, so these parts need that frame around them.
  return R"(
<trapezoidfinset><name>Fins</name><position type="bottom">0</position><finish>smooth</finish>
  <material type="bulk" density="160">Balsa</material><fincount>3</fincount><rootchord>0.05</rootchord>
  <tipchord>0.025</tipchord><height>0.05</height><sweeplength>0.025</sweeplength><thickness>0.0024</thickness>
  <crosssection>airfoil</crosssection><cant>1.5</cant><tabheight>0.01</tabheight><tablength>0.03</tablength>
  <tabposition relativeto="center">0.002</tabposition></trapezoidfinset>
<ellipticalfinset><name>Canards</name><position type="top">0.02</position><fincount>4</fincount>
  <rootchord>0.03</rootchord><height>0.02</height><thickness>0.001</thickness><crosssection>rounded</crosssection></ellipticalfinset>
<freeformfinset><name>Strakes</name><position type="middle">0</position><fincount>2</fincount><thickness>0.001</thickness>
  <finpoints><point x="0" y="0"/><point x="0.03" y="0.01"/><point x="0.06" y="0"/></finpoints></freeformfinset>
<tubefinset><name>Tube fins</name><position type="bottom">-0.1</position><fincount>6</fincount><length>0.04</length>
  <outerradius>auto</outerradius><thickness>0.0004</thickness></tubefinset>
<launchlug><name>Lug</name><position type="middle">0</position><radius>0.0035</radius><thickness>0.0005</thickness>
  <length>0.03</length><instancecount>2</instancecount><instanceseparation>0.1</instanceseparation></launchlug>
<railbutton><name>Button</name><position type="top">0.1</position><outerdiameter>0.0097</outerdiameter>
  <innerdiameter>0.008</innerdiameter><height>0.0081</height><baseheight>0.002</baseheight><flangeheight>0.002</flangeheight></railbutton>
<tubecoupler><name>Coupler</name><position type="top">-0.02</position><length>0.04</length><outerradius>auto</outerradius>
  <thickness>0.001</thickness><overridemass>0.004</overridemass><overridecg>0.01</overridecg></tubecoupler>
<centeringring><name>Ring</name><position type="bottom">-0.06</position><length>0.003</length>
  <outerradius>auto</outerradius><innerradius>auto</innerradius></centeringring>
<bulkhead><name>Bulkhead</name><position type="top">0.005</position><length>0.005</length><outerradius>auto</outerradius></bulkhead>
<masscomponent><name>Altimeter</name><position type="top">0.12</position><mass>0.01</mass>
  <packedlength>0.03</packedlength><packedradius>0.01</packedradius></masscomponent>
<parachute><name>Chute</name><position type="top">0.03</position><material type="surface" density="0.067">Nylon</material>
  <packedlength>0.04</packedlength><packedradius>0.009</packedradius><cd>0.75</cd><deployevent>altitude</deployevent>
  <deployaltitude>150</deployaltitude><deploydelay>0.5</deploydelay><diameter>0.45</diameter><linecount>8</linecount>
  <linelength>0.4</linelength><linematerial type="line" density="0.0003">Thread</linematerial>
  <deployconfiguration configid="a8"><deployevent>apogee</deployevent><deploydelay>1</deploydelay></deployconfiguration></parachute>
<streamer><name>Streamer</name><position type="top">0.07</position><material type="surface" density="0.02">Film</material>
  <packedlength>0.02</packedlength><striplength>0.8</striplength><stripwidth>0.05</stripwidth><deployevent>apogee</deployevent></streamer>
<shockcord><name>Cord</name><position type="top">0.01</position><material type="line" density="0.0018">Elastic</material>
  <packedlength>0.03</packedlength><cordlength>0.6</cordlength></shockcord>
<podset><name>Pod</name><position type="top">0.15</position><subcomponents><bodytube><name>Pod tube</name>
  <length>0.05</length><radius>0.004</radius><thickness>0.0005</thickness></bodytube></subcomponents></podset>
)";
}

inline std::string every_stage_part_xml() {
  // The fore radius is "auto" and so depends on the part in front. Behind the 12.5 mm tube of
  // rocket_xml the boattail narrows to 10 mm. It also carries a shape parameter, a capped shoulder
  // and a drag override, which the parts inside the tube do not have.
  return R"(
<transition><name>Boattail</name><material type="bulk" density="1050">PS</material><length>0.03</length>
  <thickness>0.0015</thickness><shape>haack</shape><shapeparameter>0.333</shapeparameter><foreradius>auto</foreradius>
  <aftradius>0.01</aftradius><foreshoulderradius>0.0117</foreshoulderradius><foreshoulderlength>0.015</foreshoulderlength>
  <foreshoulderthickness>0.001</foreshoulderthickness><foreshouldercapped>true</foreshouldercapped>
  <overridecd>0.4</overridecd></transition>
)";
}

// A folder of its own for each use, removed with it.
class TempFolder {
 public:
  TempFolder() {
    // Counts the folders made by this process, while the process id in the name keeps test
    // programs running side by side apart. The first folder of process 4321 ends in
    // "volo-design-4321-1".
    static int made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("volo-design-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(path_);
  }
  // Takes everything in the folder with it, so paths obtained from file() are of use only while
  // the object lives.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // Only joins the names; the file itself is not created until something writes to it.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Binary mode and an explicit length keep the bytes as given, zeros and line ends included. The
// stream is closed on leaving the function, so the caller can read the file at once. The path is
// returned so that the call can stand where a path is needed.
inline std::string write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A ZIP archive of `entries` (name, bytes), deflated.
inline std::string write_zip(const std::string& path,
                             std::initializer_list<std::pair<std::string, std::string>> entries) {
  // The 0 asks for a new archive instead of adding to one already at that path.
  zipFile archive = zipOpen64(path.c_str(), 0);
  for (const auto& [name, bytes] : entries) {
    // Zeroed, so the entry gets no time from the clock and equal entries give equal archives.
    zip_fileinfo info{};
    zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 1);
    // The library takes the length as an unsigned int, so an entry has to stay below 4 GB.
    zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Finishes the compressed data and records the entry's sizes and checksum, which has to happen
    // before the next entry is opened.
    zipCloseFileInZip(archive);
  }
  // Writes the central directory, the list of entries at the end of the archive. Readers find the
  // entries through it, so the path is handed back only afterwards.
  zipClose(archive, nullptr);
  return path;
}

// A raw deflate stream of `bytes`.
inline std::string deflate_raw(std::string_view bytes) {
  // Zeroing matters: null allocator fields tell zlib to use its own memory functions, and
  // deflateInit2 reads them.
  z_stream stream{};
  // Negative window bits leave out the zlib header and trailer. A ZIP entry holds the bare deflate
  // data, so with them the entry could not be unpacked.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // The bound covers the worst case, in which the data does not shrink at all, so the single
  // deflate call below has room to finish.
  std::string packed(deflateBound(&stream, bytes.size()), '\0');
  // The cast is there because zlib's input pointer is not const by default; deflate only reads
  // from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer from the bound down to the bytes really produced; the zeros left at the end
  // would otherwise be taken for part of the stream.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// A ZIP archive whose one entry, rocket.ork, holds `bytes` but whose headers
// claim `claimed_size` bytes: the archive of a ZIP bomb that understates.
inline std::string write_zip_claiming(const std::string& path, std::string_view bytes,
                                      unsigned long claimed_size) {
  // Packed beforehand, because an entry written raw takes its data exactly as given and the
  // library does not compress it.
  const std::string packed = deflate_raw(bytes);
  zipFile archive = zipOpen64(path.c_str(), 0);
  zip_fileinfo info{};
  // The final 1 opens the entry as raw: the bytes are already compressed. The method still says
  // deflate, so that a reader knows to inflate them.
  zipOpenNewFileInZip2(archive, "rocket.ork", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                       Z_BEST_COMPRESSION, 1);
  zipWriteInFileInZip(archive, packed.data(), static_cast<unsigned>(packed.size()));
  // Taken over the unpacked bytes, as the ZIP format asks. It agrees with the real content, so the
  // size is the only false statement in the headers.
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  // For a raw entry the library cannot know the unpacked size and checksum and records what it is
  // told. With 1000 bytes and a claimed size of 10, the headers say 10 while the data inflates to
  // 1000.
  zipCloseFileInZipRaw(archive, claimed_size, crc);
  zipClose(archive, nullptr);
  return path;
}

// A gzip file of `bytes`.
inline std::string write_gzip(const std::string& path, std::string_view bytes) {
  // The mode means writing, in binary, at compression level 9.
  gzFile file = gzopen(path.c_str(), "wb9");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  // Writes out what is still buffered and adds the trailer with checksum and length, so the file
  // is complete only after this call.
  gzclose(file);
  return path;
}

}  // namespace volo::design::fixtures
