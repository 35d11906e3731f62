// The VRML reader: crafted texts for the scan, the number tokens and the
// transformation, the two real VRML files, and cut or damaged texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>

#include "meshport/vrml_reader.h"
#include "tests/meshport/meshport_test_support.h"

namespace {

std::unique_ptr<TFileVRML> Vrml(const std::string& text) {
    return std::make_unique<TFileVRML>(TByteSource::FromMemory(text.data(), text.size()), "test.wrl");
}

/// One DEF with a point list and a face list, `before` written ahead of the points.
std::string Shape(const std::string& before, const std::string& points, const std::string& faces = "0 1 2 -1") {
    return "#VRML V2.0 utf8\nDEF Obj Transform {\n" + before + "\n children [ Shape { geometry IndexedFaceSet {\n" +
           "  coord Coordinate { point [ " + points + " }\n  coordIndex [ " + faces + " ]\n} } ] }\n";
}

void ExpectPoint(const TPoint3DS& p, double x, double y, double z) {
    EXPECT_FLOAT_EQ(p.X, static_cast<float>(x));
    EXPECT_FLOAT_EQ(p.Y, static_cast<float>(y));
    EXPECT_FLOAT_EQ(p.Z, static_cast<float>(z));
}

} // namespace

TEST(VrmlReader, PointListEndsWithOrWithoutABlank) {
    for (const char* points : {"0 0 0, 1 0 0, 0 1 0 ]", "0 0 0, 1 0 0, 0 1 0]", "0 0 0\n1 0 0\n0 1 0\n\t]"}) {
        SCOPED_TRACE(points);
        TMessageCapture capture;
        auto reader = Vrml(Shape("", points));
        ASSERT_FALSE(reader->ReadFailed()) << reader->ReadError();
        ASSERT_EQ(reader->MeshCount(), 1);
        const TMesh3DS* mesh = reader->Mesh(0);
        EXPECT_EQ(mesh->MeshName, "Obj");
        ASSERT_EQ(mesh->MeshPointCount, 3);
        ExpectPoint(mesh->MeshPoints[1], 1, 0, 0);
        ExpectPoint(mesh->MeshPoints[2], 0, 1, 0);
        EXPECT_TRUE(capture.Entries.empty());
    }
}

TEST(VrmlReader, FaceGroupsOfFour) {
    struct TCase {
        const char* Faces;
        std::vector<std::array<std::uint16_t, 4>> Want;
    };
    const TCase cases[] = {
        {"0 1 2 -1 2 1 0 -1", {{0, 1, 2, 0xFFFF}, {2, 1, 0, 0xFFFF}}},
        {"0, 1, 2, -1, 2, 1, 0, -1,", {{0, 1, 2, 0xFFFF}, {2, 1, 0, 0xFFFF}}},
        {"0 1 2 -1 2 1 0 -1", {{0, 1, 2, 0xFFFF}, {2, 1, 0, 0xFFFF}}},
        {"0.6 1.4 2 -1", {{1, 1, 2, 0xFFFF}}},  // rounded to the nearest whole number
        {"0 1 2 -1 1 2", {{0, 1, 2, 0xFFFF}}},  // an unfinished group is no face
        {"", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Faces);
        auto reader = Vrml(Shape("", "0 0 0 1 0 0 0 1 0 ]", c.Faces));
        ASSERT_EQ(reader->MeshCount(), 1);
        const TMesh3DS* mesh = reader->Mesh(0);
        ASSERT_EQ(mesh->MeshFaceCount, c.Want.size());
        for (std::size_t f = 0; f < c.Want.size(); ++f) {
            const TFace3DS& face = mesh->MeshFaces[f];
            EXPECT_EQ((std::array<std::uint16_t, 4>{face.A, face.B, face.C, face.Flags}), c.Want[f]);
        }
    }
}

TEST(VrmlReader, TransformationBeforeThePointList) {
    const double t = 1.5708;
    struct TCase {
        const char* Before;
        double X, Y, Z; // image of the point (1, 2, 3)
    };
    const TCase cases[] = {
        {"", 1, 2, 3},
        {"translation 1 2 3", 2, 4, 6},
        {"translation 1 2 3\n translation 10 20 30", 11, 22, 33},            // the later one wins
        {"scale 2 3 4", 2, 6, 12},
        {"scaleFactor 2 3 4", 2, 6, 12},                                     // read like "scale"
        {"scaleOrientation 0 1 0 3", 1, 2, 3},                               // skipped
        {"scale 2 2 2 scaleOrientation 5 5 5 5", 2, 4, 6},                   // does not undo the scale
        {"_scaleFactor 5 5 5 x2scale 5 5 5", 1, 2, 3},                       // not words of their own
        {"pretranslation 7 7 7 my_rotation 1 0 0 1", 1, 2, 3},
        {"translation 1 0 0 scale 2 2 2", 3, 4, 6},                          // scale first, then move
        {"rotation 0 1 0 0", 1, 2, 3},                                       // angle 0: unturned
        // About z by ay * angle: (x cos + y sin, -x sin + y cos, z).
        {"rotation 0 1 0 1.5708", 1 * std::cos(t) + 2 * std::sin(t), -1 * std::sin(t) + 2 * std::cos(t), 3},
        // About x by ax * angle: (x, y cos + z sin, -y sin + z cos).
        {"rotation 1 0 0 1.5708", 1, 2 * std::cos(t) + 3 * std::sin(t), -2 * std::sin(t) + 3 * std::cos(t)},
        // About y by -az * angle: (x cos(a) - z sin(a), y, x sin(a) + z cos(a)) with a = -angle.
        {"rotation 0 0 1 1.5708", 1 * std::cos(-t) - 3 * std::sin(-t), 2, 1 * std::sin(-t) + 3 * std::cos(-t)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Before);
        auto reader = Vrml(Shape(c.Before, "1 2 3 ]"));
        ASSERT_EQ(reader->MeshCount(), 1);
        ASSERT_EQ(reader->Mesh(0)->MeshPointCount, 1);
        const TPoint3DS& p = reader->Mesh(0)->MeshPoints[0];
        EXPECT_NEAR(p.X, c.X, 1e-5);
        EXPECT_NEAR(p.Y, c.Y, 1e-5);
        EXPECT_NEAR(p.Z, c.Z, 1e-5);
    }
    // A point is held in single precision before it is transformed.
    auto scaled = Vrml(Shape("scale 3 3 3", "0.00005 0 0 ]"));
    EXPECT_EQ(scaled->Mesh(0)->MeshPoints[0].X, static_cast<float>(static_cast<double>(0.00005f) * 3.0));
    EXPECT_NE(scaled->Mesh(0)->MeshPoints[0].X, static_cast<float>(0.00005 * 3.0));

    // Keywords after the point list belong to the next mesh, not this one.
    auto reader = Vrml(Shape("", "1 2 3 ]") + "translation 5 5 5\n");
    ExpectPoint(reader->Mesh(0)->MeshPoints[0], 1, 2, 3);
}

TEST(VrmlReader, NumberTokens) {
    {
        // A decimal point reads the same whatever the locale's separator is.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        const std::string saved = previous ? previous : "C";
        for (const char* locale : {"C", "de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"}) {
            if (!std::setlocale(LC_NUMERIC, locale)) continue;
            SCOPED_TRACE(locale);
            TMessageCapture capture;
            auto reader = Vrml(Shape("scale 0.5 0.5 0.5", "0.5 -1.25e1 +2. ]"));
            ExpectPoint(reader->Mesh(0)->MeshPoints[0], 0.25, -6.25, 1.0);
            EXPECT_TRUE(capture.Entries.empty());
        }
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    {
        // A token that is no number: one message with the token in its
        // decimal-comma form and an empty caption; its value is 0.
        TMessageCapture capture;
        auto reader = Vrml(Shape("", "1.2.3 7 8 ]"));
        ASSERT_EQ(reader->Mesh(0)->MeshPointCount, 1);
        ExpectPoint(reader->Mesh(0)->MeshPoints[0], 0, 7, 8);
        ASSERT_EQ(capture.Entries.size(), 1u);
        EXPECT_EQ(capture.Entries[0].Kind, TMeshportAlert::Plain);
        EXPECT_EQ(capture.Entries[0].Text, "CS= 1,2,3");
        EXPECT_EQ(capture.Entries[0].Caption, "");
    }
    {
        // A letter ends a token and is consumed with it.
        auto reader = Vrml(Shape("", "1x2y3z ]"));
        ExpectPoint(reader->Mesh(0)->MeshPoints[0], 1, 2, 3);
    }
}

TEST(VrmlReader, EveryDefStartsAMesh) {
    const std::string text =
        "#VRML V2.0 utf8\n"
        "DEF Outer Transform { translation 0 0 1 children [\n"
        "  DEF Inner Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 1 1, 2 2 2, 3 3 3 ] }\n"
        "    coordIndex [ 0 1 2 -1 ] } } ] }\n"
        "DEF\tTabbed\tMaterial { }\n"
        "DEF Second Shape { geometry IndexedFaceSet { coord Coordinate { point [ 4 4 4 ] } coordIndex [ ] } }\n";
    auto reader = Vrml(text);
    ASSERT_FALSE(reader->ReadFailed()) << reader->ReadError();
    ASSERT_EQ(reader->MeshCount(), 2);
    EXPECT_EQ(reader->Mesh(0)->MeshName, "Outer");
    EXPECT_EQ(reader->Mesh(0)->MeshPointCount, 3);
    ExpectPoint(reader->Mesh(0)->MeshPoints[0], 1, 1, 2);
    // The material takes the next lists; the DEF inside them is passed over.
    EXPECT_EQ(reader->Mesh(1)->MeshName, "Tabbed");
    EXPECT_EQ(reader->Mesh(1)->MeshPointCount, 1);
    EXPECT_EQ(reader->Mesh(1)->MeshFaceCount, 0);
    EXPECT_EQ(reader->Mesh(2), nullptr);
}

TEST(VrmlReader, FilesWithoutMeshesAndFailures) {
    struct TCase {
        const char* Name;
        std::string Text;
        int Meshes;
        bool Fails;
    };
    const std::string good = Shape("", "1 2 3 ]");
    const TCase cases[] = {
        {"no header", "#X3D" + good.substr(5), 0, false},
        {"header in lower case", "#vrml" + good.substr(5), 0, false},
        {"no coordIndex", "#VRML V2.0\nDEF A Shape { point [ 0 0 0 ] }", 0, false},
        {"no point", "#VRML V2.0\nDEF A Shape { coordIndex [ 0 0 0 -1 ] }", 0, false},
        {"shorter than the header", "#VR", 0, true},
        {"empty", "", 0, true},
        {"DEF without point list and no mesh", "#VRML V2.0\npoint coordIndex\nDEF Cam Viewpoint { }\n", 0, true},
        {"point list never closed", "#VRML\nDEF A S { point [ 0 0 0 1 1 1 coordIndex", 0, true},
        {"face list cut", "#VRML\nDEF A S { point [ 0 0 0 ] coordIndex [ 0 0 0 -1 1", 0, true},
        {"no coordIndex after the points", "#VRML\ncoordIndex\nDEF A S { point [ 0 0 0 ] }", 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMessageCapture capture;
        auto reader = Vrml(c.Text);
        EXPECT_EQ(reader->MeshCount(), c.Meshes);
        EXPECT_EQ(reader->ReadFailed(), c.Fails) << reader->ReadError();
        EXPECT_TRUE(capture.Entries.empty());
    }
    EXPECT_THROW(TFileVRML("/nonexistent/model.wrl"), EFileOpenError);
}

TEST(VrmlReader, KeywordsAreWholeWordsAndNamedNodesWithoutGeometryEndTheScan) {
    struct TCase {
        const char* Name;
        std::string Text;
        int Meshes;
        int FirstPoints; // points of the first mesh
        bool Fails;
    };
    const std::string good = Shape("", "1 2 3, 4 5 6 ]");
    const std::string camera = "DEF Cam Viewpoint { position 0 0 5 description \"front\" }\n";
    const TBytes wuson = ReadFileBytes(TestData("models/Wuson.wrl"));
    const TCase cases[] = {
        {"Wuson", std::string(wuson.begin(), wuson.end()), 1, 3205, false},
        // The camera's DEF takes the mesh's lists, as any named node does.
        {"Viewpoint before a mesh", "#VRML V2.0 utf8\n" + camera + good.substr(16), 1, 2, false},
        {"Viewpoint after a mesh", good + camera, 1, 2, false},
        {"light and material after a mesh", good + "DEF Sun PointLight { }\nDEF Red Material { }\n", 1, 2, false},
        {"point only inside Viewpoint", "#VRML V2.0\n" + camera + "DEF A S { coordIndex [ 0 0 0 -1 ] }", 0, 0, false},
        {"no mesh before the camera", "#VRML V2.0\npoint coordIndex\n" + camera, 0, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMessageCapture capture;
        auto reader = Vrml(c.Text);
        EXPECT_EQ(reader->ReadFailed(), c.Fails) << reader->ReadError();
        ASSERT_EQ(reader->MeshCount(), c.Meshes);
        if (c.Meshes > 0) {
            EXPECT_EQ(reader->Mesh(0)->MeshPointCount, c.FirstPoints);
        }
        EXPECT_TRUE(capture.Entries.empty());
    }
}

TEST(VrmlReader, CountsKeepTheirLow16Bits) {
    std::string points = "9 8 7\n";
    for (int i = 0; i < 65536; ++i) points += "1 1 1\n";
    auto reader = Vrml(Shape("", points + "]"));
    ASSERT_EQ(reader->MeshCount(), 1);
    const TMesh3DS* mesh = reader->Mesh(0);
    ASSERT_EQ(mesh->MeshPointCount, 1); // 65537 points
    ASSERT_EQ(mesh->MeshPoints.size(), 1u);
    ExpectPoint(mesh->MeshPoints[0], 9, 8, 7);
    EXPECT_EQ(mesh->MeshFaceCount, 1);
}

TEST(VrmlReader, LongNamesKeep255Bytes) {
    const std::string name(400, 'q');
    std::string text = Shape("", "1 2 3 ]");
    text.replace(text.find("Obj"), 3, name);
    auto reader = Vrml(text);
    ASSERT_EQ(reader->MeshCount(), 1);
    EXPECT_EQ(reader->Mesh(0)->MeshName, name.substr(0, 255));
}

TEST(VrmlReader, RealFiles) {
    {
        // Only Viewpoint names contain "point" and there is no coordIndex.
        TFileVRML reader(TestData("models/HelloWorld.wrl"));
        EXPECT_EQ(reader.MeshCount(), 0);
        EXPECT_FALSE(reader.ReadFailed());
    }
    // Wuson: the first DEF takes the one mesh of the file; the lamp and the
    // camera after it carry no geometry.
    const TBytes raw = ReadFileBytes(TestData("models/Wuson.wrl"));
    const std::string text(raw.begin(), raw.end());
    auto numbersIn = [&](std::size_t open) {
        std::string body = text.substr(open + 1, text.find(']', open) - open - 1);
        for (char& ch : body)
            if (ch == ',') ch = ' ';
        std::istringstream in(body);
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        return values;
    };
    const std::vector<double> points = numbersIn(text.find('[', text.find("point [")));
    const std::vector<double> indices = numbersIn(text.find('[', text.find("coordIndex")));
    ASSERT_EQ(points.size() % 3, 0u);
    ASSERT_EQ(indices.size() % 4, 0u);

    TFileVRML reader(TestData("models/Wuson.wrl"));
    EXPECT_FALSE(reader.ReadFailed()) << reader.ReadError();
    ASSERT_EQ(reader.MeshCount(), 1);
    const TMesh3DS* mesh = reader.Mesh(0);
    EXPECT_EQ(mesh->MeshName, "OB_Mesh");
    ASSERT_EQ(mesh->MeshPointCount, points.size() / 3);
    ASSERT_EQ(mesh->MeshFaceCount, indices.size() / 4);
    // Identity transformation (translation 0, rotation angle 0, scale 1).
    for (std::size_t i = 0; i < mesh->MeshPoints.size(); ++i) {
        ASSERT_EQ(mesh->MeshPoints[i].X, static_cast<float>(points[3 * i]));
        ASSERT_EQ(mesh->MeshPoints[i].Y, static_cast<float>(points[3 * i + 1]));
        ASSERT_EQ(mesh->MeshPoints[i].Z, static_cast<float>(points[3 * i + 2]));
    }
    for (std::size_t f = 0; f < mesh->MeshFaces.size(); ++f) {
        ASSERT_EQ(mesh->MeshFaces[f].A, indices[4 * f]);
        ASSERT_EQ(mesh->MeshFaces[f].C, indices[4 * f + 2]);
        ASSERT_EQ(mesh->MeshFaces[f].Flags, 0xFFFF);
    }
}

TEST(VrmlReader, EveryCutOfATextEndsCleanly) {
    const std::string text = Shape("translation 1 2 3 scaleFactor 2 2 2 rotation 0 1 0 0.5 scaleOrientation 1 0 0 1",
                                   "0 0 0, 1 0 0, 0 1 0 ]", "0 1 2 -1, 2 1 0 -1") +
                             "DEF B M { point [ 1 1 1 ] coordIndex [ 0 0 0 -1 ] }";
    TMessageCapture quiet;
    for (std::size_t n = 0; n <= text.size(); ++n) {
        auto reader = Vrml(text.substr(0, n));
        for (int i = 0; i < reader->MeshCount(); ++i) {
            const TMesh3DS* mesh = reader->Mesh(i);
            ASSERT_EQ(mesh->MeshPoints.size(), mesh->MeshPointCount);
            ASSERT_EQ(mesh->MeshFaces.size(), mesh->MeshFaceCount);
        }
    }
    auto whole = Vrml(text);
    EXPECT_FALSE(whole->ReadFailed()) << whole->ReadError();
    EXPECT_EQ(whole->MeshCount(), 2);
}
