/*
 * Turns the text of a VRML file into meshes by searching for keywords and reading the bracketed
 * number lists after them. The constructor runs Read, which goes from one DEF to the next, reads
 * the transformation, the points and the faces, and adds the finished mesh to MeshList. These
 * steps share one TVrmlText and start from where its Cursor was left, so their order matters.
 * Lists are read twice, first to count and then to store. A failed read throws up to the
 * constructor, which records the message and keeps the meshes already added.
 */
#include "meshport/vrml_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "meshport/matric.h"
#include "meshport/message.h"

namespace {

constexpr std::size_t kMaxNameLength = 255;

// One token of a list. EndOfList is set when ']' ended the token, so a last number can carry both:
// "3]" gives 3 with the flag, while "3 ]" gives 3 first and then an empty token with the flag.
struct TNumber {
    double Value = 0.0;
    bool EndOfList = false;
};

/// Strict decimal number: sign, digits with an optional point, optional exponent.
bool ParseDecimal(std::string_view token, double& value) {
    std::size_t i = 0, n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
    if (i < n && token[i] == '.') {
        ++i;
        while (i < n && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && token[i] >= '0' && token[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    // std::from_chars takes a leading '-' but not a '+', so the plus is stepped over. The digit
    // check above guarantees that token[0] exists.
    const char* first = token.data() + (token[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, token.data() + n, value);
    return ec == std::errc() && end == token.data() + n;
}

/// Cursor over the file text; every read is bounded by the text's end.
class TVrmlText {
  public:
    explicit TVrmlText(std::string_view text) : Text(text) {}

    std::size_t Cursor = 0;
    /// Numbers that are not numbers are reported unless muted (counting passes
    /// read the same tokens again right after).
    bool Muted = false;

    std::size_t Find(std::string_view what, std::size_t from) const {
        return from >= Text.size() ? std::string_view::npos : Text.find(what, from);
    }
    /// A keyword only as a word of its own: "point" is not the end of "Viewpoint".
    std::size_t FindWord(std::string_view word, std::size_t from) const {
        // Only the byte before a match is tested, not the one after, so "scale" also finds
        // "scaleFactor" and "scaleOrientation"; ReadTransformation counts on this.
        for (std::size_t at = Find(word, from); at != std::string_view::npos; at = Find(word, at + 1))
            if (at == 0 || !IsWordByte(At(at - 1))) return at;
        return std::string_view::npos;
    }
    std::size_t FindOrFail(std::string_view what, std::size_t from, const char* context, bool word = false) const {
        const std::size_t at = word ? FindWord(what, from) : Find(what, from);
        if (at == std::string_view::npos)
            throw EReadError(std::string("Stream read error: no \"") + std::string(what) + "\" " + context);
        return at;
    }
    static bool IsWordByte(unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    unsigned char At(std::size_t i) const { return i < Text.size() ? static_cast<unsigned char>(Text[i]) : 0; }
    std::size_t Size() const { return Text.size(); }

    void SkipControls() {
        while (Cursor < Text.size() && static_cast<unsigned char>(Text[Cursor]) <= 32) ++Cursor;
    }

    // Reads one token and steps over the byte that ended it. Signs, points and digits sort at or
    // below '9' and stay in the token, while ']' and the letters other than e and E sort above it
    // and end it. From "-1.5, 2]" the first call gives -1.5 and the second 2 with EndOfList.
    TNumber Number() {
        SkipControls();
        if (Cursor >= Text.size()) throw EReadError("Stream read error: the text ends inside a number list");
        const std::size_t start = Cursor;
        std::size_t end = Text.size();
        unsigned char ender = 0;
        while (Cursor < Text.size()) {
            const unsigned char c = static_cast<unsigned char>(Text[Cursor++]);
            if (c == ',' || c == ' ' || c < 14 || (c > '9' && c != 'e' && c != 'E')) {
                ender = c;
                end = Cursor - 1;
                break;
            }
        }
        const std::string_view token = Text.substr(start, end - start);
        TNumber number;
        number.EndOfList = ender == ']';
        // A ']' with nothing before it is a plain end marker, not a bad number, so it must not
        // reach the parser or the alert.
        if (token.empty() && number.EndOfList) return number;
        // Either decimal separator reads the same number.
        if (!ParseDecimal(token, number.Value)) {
            number.Value = 0.0;
            if (!Muted) {
                std::string commaForm(token);
                for (char& ch : commaForm)
                    if (ch == '.') ch = ',';
                MeshportAlert(TMeshportAlert::Plain, "CS= " + commaForm, "");
            }
        }
        return number;
    }

  private:
    std::string_view Text;
};

// Rounds to a whole number and keeps the low 16 bits: the -1 that closes a face becomes 65535, and
// 65537 becomes 1.
std::uint16_t Index16(double value) {
    const double rounded = std::nearbyint(value);
    // Written so that NaN fails the test too; converting NaN or a value outside 64 bits to an
    // integer would be undefined.
    if (!(rounded > -9.2e18 && rounded < 9.2e18)) return 0;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(rounded));
}

void SetIdentity(Matric& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.Set(c, r, r == c ? 1.0 : 0.0);
}

/// The transformation written between the cursor and the point list at `pointAt`.
void ReadTransformation(TVrmlText& text, std::size_t pointAt, Matric& m) {
    double t[3] = {0, 0, 0}, s[3] = {1, 1, 1}, axisAngle[4] = {0, 0, 0, 0};
    const std::size_t from = text.Cursor;
    // Runs readOne at each place the keyword occurs before the point list. Values are overwritten,
    // not combined, so the last ones read count. Each keyword is searched from the same offset, so
    // their order in the text does not matter.
    auto readEach = [&](std::string_view keyword, auto&& readOne) {
        std::size_t at = from;
        for (std::size_t k; (k = text.FindWord(keyword, at)) != std::string_view::npos && k < pointAt;) {
            text.Cursor = k + keyword.size();
            readOne();
            at = text.Cursor;
        }
    };
    readEach("translation", [&] {
        for (double& v : t) v = text.Number().Value;
    });
    readEach("scale", [&] {
        // The cursor stands right after "scale": the 6 letters of "Factor" are skipped to reach
        // its numbers, and the 11 of "Orientation" to leave s as it was.
        if (text.At(text.Cursor) == 'F') text.Cursor += 6;
        if (text.At(text.Cursor) == 'O') {
            text.Cursor += 11; // a scale orientation is ignored
            return;
        }
        for (double& v : s) v = text.Number().Value;
    });
    readEach("rotation", [&] {
        for (double& v : axisAngle) v = text.Number().Value;
    });
    text.Cursor = from;

    const double theta = axisAngle[3];
    const double ax = theta == 0 ? 0.0 : axisAngle[0] * theta;
    const double ay = theta == 0 ? 0.0 : -axisAngle[2] * theta;
    const double az = theta == 0 ? 0.0 : axisAngle[1] * theta;

    // M = T · S · Rx · Ry · Rz, elements set as (column, row).
    SetIdentity(m);
    m.Set(3, 0, t[0]), m.Set(3, 1, t[1]), m.Set(3, 2, t[2]);
    Matric factor(4, 4);
    SetIdentity(factor);
    factor.Set(0, 0, s[0]), factor.Set(1, 1, s[1]), factor.Set(2, 2, s[2]);
    m.Multiply(factor);

    SetIdentity(factor);
    factor.Set(1, 1, std::cos(ax)), factor.Set(2, 1, std::sin(ax));
    factor.Set(1, 2, -std::sin(ax)), factor.Set(2, 2, std::cos(ax));
    m.Multiply(factor);

    SetIdentity(factor);
    factor.Set(0, 0, std::cos(ay)), factor.Set(2, 0, -std::sin(ay));
    factor.Set(0, 2, std::sin(ay)), factor.Set(2, 2, std::cos(ay));
    m.Multiply(factor);

    SetIdentity(factor);
    factor.Set(0, 0, std::cos(az)), factor.Set(1, 0, std::sin(az));
    factor.Set(0, 1, -std::sin(az)), factor.Set(1, 1, std::cos(az));
    m.Multiply(factor);
}

void ReadPoints(TVrmlText& text, std::size_t pointAt, const Matric& m, TMesh3DS& mesh) {
    const std::size_t open = text.FindOrFail("[", pointAt, "opens the point list");
    const std::size_t close = text.FindOrFail("]", open, "closes the point list");

    text.Cursor = open + 1;
    text.Muted = true;
    std::size_t n = 0;
    // Counts complete triples. The || stops at the first flag, so a list ending at x or y drops
    // that incomplete point, while one ending with z keeps it. The test against close ends the
    // count when only the ']' is left to read.
    for (;;) {
        if (text.Number().EndOfList || text.Number().EndOfList) break;
        ++n;
        if (text.Number().EndOfList || text.Cursor >= close) break;
    }
    text.Muted = false;
    if (n == 0) return;

    // Counts are 16 bits wide; larger lists keep their low 16 bits worth of points.
    mesh.MeshPointCount = static_cast<std::uint16_t>(n);
    mesh.MeshPoints.reserve(mesh.MeshPointCount);
    text.Cursor = open + 1;
    for (;;) {
        const TNumber x = text.Number();
        if (x.EndOfList) break;
        const TNumber y = text.Number();
        if (y.EndOfList) break;
        const TNumber z = text.Number();
        // Points beyond the count are still read, so that the cursor ends past the ']', where
        // ReadFaces starts its search. With 70000 points the count is 4464 and the rest are
        // dropped.
        if (mesh.MeshPoints.size() < mesh.MeshPointCount) {
            // Points are kept as single precision before they are transformed.
            const double v[4] = {static_cast<float>(x.Value), static_cast<float>(y.Value),
                                 static_cast<float>(z.Value), 1.0};
            double out[3];
            for (int r = 0; r < 3; ++r) {
                double sum = 0.0;
                for (int c = 0; c < 4; ++c) sum += m.Get(c, r) * v[c];
                out[r] = sum;
            }
            mesh.MeshPoints.push_back({static_cast<float>(out[0]), static_cast<float>(out[1]),
                                       static_cast<float>(out[2])});
        }
        if (z.EndOfList) break;
    }
    mesh.MeshPointCount = static_cast<std::uint16_t>(mesh.MeshPoints.size());
}

void ReadFaces(TVrmlText& text, TMesh3DS& mesh) {
    const std::size_t key = text.FindOrFail("coordIndex", text.Cursor, "follows the point list", true);
    const std::size_t open = text.FindOrFail("[", key, "opens the coordIndex list");

    text.Cursor = open + 1;
    text.Muted = true;
    std::size_t f = 0;
    // Takes numbers in groups of four, a triangle's three indices and the -1 that closes it. The
    // fourth may carry the ']', as in "0,1,2,-1]", which counts one face.
    for (;;) {
        if (text.Number().EndOfList || text.Number().EndOfList || text.Number().EndOfList) break;
        const bool last = text.Number().EndOfList;
        ++f;
        if (last) break;
    }
    text.Muted = false;
    if (f == 0) return;

    mesh.MeshFaceCount = static_cast<std::uint16_t>(f);
    mesh.MeshFaces.reserve(mesh.MeshFaceCount);
    text.Cursor = open + 1;
    for (;;) {
        TNumber v[4];
        bool ended = false;
        for (int i = 0; i < 3 && !ended; ++i) ended = (v[i] = text.Number()).EndOfList;
        if (ended) break;
        v[3] = text.Number();
        // The fourth number is stored too, so 0, 1, 2, -1 becomes {0, 1, 2, 65535}.
        if (mesh.MeshFaces.size() < mesh.MeshFaceCount)
            mesh.MeshFaces.push_back(
                {Index16(v[0].Value), Index16(v[1].Value), Index16(v[2].Value), Index16(v[3].Value)});
        if (v[3].EndOfList) break;
    }
    mesh.MeshFaceCount = static_cast<std::uint16_t>(mesh.MeshFaces.size());
}

} // namespace

// The file is opened before the other constructor's try block is entered, so a failure to open
// reaches the caller instead of landing in Error.
TFileVRML::TFileVRML(const std::string& fileName) : TFileVRML(TByteSource::OpenFile(fileName), fileName) {}

TFileVRML::TFileVRML(std::unique_ptr<TByteSource> source, std::string fileName) : TFile3DS(TNoLoad{}, std::move(fileName)) {
    Stream = std::move(source);
    try {
        Read();
    } catch (const EStreamError& e) {
        Error = e.what();
    } catch (const std::bad_alloc&) {
        Error = E3DSError::MessageOf(E3DSError::OutOfMemory);
    }
}

void TFileVRML::Read() {
    char header[5];
    Stream->ReadAt(0, header, sizeof header);
    // A file of another type ends with no meshes and no error.
    if (std::memcmp(header, "#VRML", 5) != 0) return;
    std::string buffer(static_cast<std::size_t>(Stream->Size()), '\0');
    Stream->ReadAt(0, buffer.data(), buffer.size());
    TVrmlText text(buffer);
    if (text.FindWord("point", 0) == std::string_view::npos || text.FindWord("coordIndex", 0) == std::string_view::npos)
        return;

    for (;;) {
        // The cursor is past the previous mesh's faces here, so a DEF nested between a mesh's name
        // and its coordIndex list starts no mesh of its own.
        const std::size_t def = text.Find("DEF", text.Cursor);
        if (def == std::string_view::npos) break;
        // Steps over DEF and the byte after it. The limit keeps nameStart within buffer, since
        // building a std::string from a start past the end throws.
        text.Cursor = std::min(def + 4, text.Size());
        text.SkipControls();
        const std::size_t nameStart = text.Cursor;
        while (text.Cursor < text.Size() && text.At(text.Cursor) != ' ' && text.At(text.Cursor) > 13) ++text.Cursor;
        auto mesh = std::make_unique<TMesh3DS>();
        mesh->MeshName = std::string(buffer, nameStart, std::min(text.Cursor - nameStart, kMaxNameLength));
        text.Cursor = std::min(text.Cursor + 1, text.Size());

        // Named cameras, lights and materials after the meshes carry no geometry.
        if (!MeshList.empty() && text.FindWord("point", text.Cursor) == std::string_view::npos) break;
        const std::size_t pointAt =
            text.FindOrFail("point", text.Cursor, ("after DEF " + mesh->MeshName).c_str(), true);
        Matric m(4, 4);
        ReadTransformation(text, pointAt, m);
        ReadPoints(text, pointAt, m, *mesh);
        ReadFaces(text, *mesh);
        // Added only when complete: a throw from ReadPoints or ReadFaces discards this mesh and
        // keeps the earlier ones.
        MeshList.push_back(std::move(mesh));
    }
}

int TFileVRML::MeshCount() { return static_cast<int>(MeshList.size()); }

const TMesh3DS* TFileVRML::Mesh(int index) {
    if (index < 0 || index >= MeshCount()) return nullptr;
    return MeshList[static_cast<std::size_t>(index)].get();
}
