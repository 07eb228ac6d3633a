// Symbol exchange files: the line pieces, the three readers on small hand-made files (against the
// server's symbol table of the test server), and the export of several nodes read back.
#include "quillon/symbol_files.h"
#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "tolapi/wyr_ctrl.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using namespace quillon;

// Checks how symbol files are cut into lines, read into the server's symbol table and written out
// again. Import tests write a small text to the test folder, hand it to a reader with a target
// built from the node list and an optional node, then look the symbols up through m_control.
// Export tests call ExportNodeSymbols once per node with the node count and a 1-based index, while
// a presenter lambda fills in the export dialog. The outcome is also read from the message boxes
// in m_recorder, which keeps those of earlier steps, so tests look at the last box or compare
// counts.
std::vector<std::string> linesOf(const std::string& text) {
    SymbolLineReader reader(text);
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
    return lines;
}

TEST(SymbolLineReaderTest, LineEndsAndPieces) {
    // The last line needs no line end to be delivered.
    EXPECT_EQ(linesOf("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(linesOf("a\r\r\n\n"), (std::vector<std::string>{"a\r", ""}));  // only the CR before the LF goes
    // An empty text gives no line at all, not one empty line.
    EXPECT_EQ(linesOf(""), std::vector<std::string>{});
    // An 1100-byte line comes as 1023 bytes and the rest.
    const std::string longLine(1100, 'x');
    const auto pieces = linesOf(longLine + "\r\nnext\r\n");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1023u);
    // 1100 - 1023 = 77. The CR LF after the rest ends that piece and adds no empty line of its
    // own.
    EXPECT_EQ(pieces[1].size(), 77u);
    EXPECT_EQ(pieces[2], "next");
    // A three-byte character across byte 1023 is never cut: the piece ends before it.
    const std::string wide = std::string(1022, 'y') + "\xE3\x81\x82" + "z";
    // The character would take bytes 1023 to 1025, so the first piece stops at 1022 bytes and the
    // second holds its three bytes and the "z".
    const auto cut = linesOf(wide);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], std::string(1022, 'y'));
    EXPECT_EQ(cut[1], "\xE3\x81\x82z");
}

class SymbolFilesTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "symbols.npj").string();
        quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, 16}, {"PRESS2", 0x0A010002, 16},
                                          {"PRESS3", 0x0A010003, 16}}, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading goes on after OpenDocumentFile returns, so messages are pumped until the control
        // reports the end of it.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    void TearDown() override {
        // The presenter is set through a free function and outlives the fixture, while the lambdas
        // capture locals of a test by reference. Clearing it keeps a later export from calling
        // into a finished test.
        SetSymbolExportPresenter(nullptr);
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }
    // The name must be one of the project's nodes, as the result is dereferenced at once.
    CNodeItem& node(const char* name) { return *nodes().FindByName(name); }
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = (testFolder() / name).string();
        // Binary mode keeps the mixed CR LF and LF line ends as typed. The temporary stream closes
        // at the end of the statement, so the text is on disk before a reader opens the path.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Looks a symbol up by address and name, giving nullopt when there is none, so that tests can
    // also assert absence. The key is zeroed and at most size - 1 bytes are copied, which keeps it
    // terminated. Names must be given as stored: a file's "a" is found as "A".
    std::optional<tolapi::CSymbol> symbol(platform::DWORD ip, const char* name) {
        tolapi::CName key{};
        std::strncpy(key.text, name, sizeof key.text - 1);
        tolapi::CSymbol out{};
        if (!m_control->FindSymbol(out, ip, &key, false, 0)) return std::nullopt;
        return out;
    }
    // What a symbol gets when its file format has no polling time, as with .lbe.
    platform::DWORD defaultTime() { return m_control->GetEnvironment().GetDefaultSamplingTime(); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : m_recorder.shown()) out.push_back(box.text);
        return out;
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
};

TEST_F(SymbolFilesTest, LqsLinesWithAndWithoutANode) {
    const std::string path = write("a.lqs",
                                   "'# Linquo Symbol file (format Version 1.5)\r\n"
                                   "10.0.0.5,TEMP,D0100,.WORD,1000\r\n"
                                   "  255.255.255.255,GLOBAL1,D0005,.BIT,500\n"
                                   "10.1.0.2,OTHER,D0006,.FLOAT,250\r\n");
    int registered = 0, errors = 0;
    ReadLqsFile(path, ImportTargetOf(nodes(), nullptr), &registered, &errors);
    EXPECT_EQ(registered, 3);
    EXPECT_EQ(errors, 0);
    const auto temp = symbol(0x0A000005, "TEMP");
    ASSERT_TRUE(temp);
    // .WORD gives Property 3 here; a D device from an .lbe file gets 2, as that format names no
    // data type.
    EXPECT_EQ(temp->Property, 3u);
    EXPECT_STREQ(temp->Device, "D0100");
    EXPECT_EQ(temp->SamplingTime, 1000u);
    EXPECT_TRUE(symbol(tolapi::kGlobalSymbolIPAdr, "GLOBAL1"));
    EXPECT_TRUE(symbol(0x0A010002, "OTHER"));
    EXPECT_EQ(texts().back(), "Error 0 symbols\nRegistered 3 symbols.");

    // On a node: the global address stays global, any other becomes the node's.
    const std::string second = write("b.lqs", "255.255.255.255,GLOBAL2,D0007,.WORD,100\r\n10.9.9.9,MINE,D0008,.WORD,100\r\n");
    ReadLqsFile(second, ImportTargetOf(nodes(), &node("PRESS1")), &registered, &errors);
    // 2 and not 5: the reader sets the counters anew instead of adding to the 3 of the first file.
    EXPECT_EQ(registered, 2);
    EXPECT_TRUE(symbol(tolapi::kGlobalSymbolIPAdr, "GLOBAL2"));
    EXPECT_TRUE(symbol(0x0A010001, "MINE"));
    EXPECT_FALSE(symbol(0x0A090909, "MINE"));
}

TEST_F(SymbolFilesTest, EachBadLqsFieldCountsOneErrorAndRegistersNothing) {
    const std::string path = write("bad.lqs",
                                   "300.1.1.1,A1,D0001,.WORD,1\r\n"   // address
                                   "10.1.0.1,,D0002,.WORD,1\r\n"      // name
                                   "10.1.0.1,A3,,.WORD,1\r\n"         // device
                                   "10.1.0.1,A4,D0004,.NOKIND,1\r\n"  // kind
                                   "10.1.0.1,A5,D0005,.WORD,12a\r\n"  // polling time
                                   "10.1.0.1,A6,D0006,.WORD\r\n"      // no polling time
                                   "10.1.0.1,\"A,7\",D0007,.WORD,1\r\n");
    int registered = 0, errors = 0;
    ReadLqsFile(path, ImportTargetOf(nodes(), nullptr), &registered, &errors);
    // Seven lines, six errors: a bad line costs one error and does not stop the lines after it.
    EXPECT_EQ(errors, 6);
    EXPECT_EQ(registered, 1);
    // The second line is missing from this list because it has no name to look up.
    for (const char* name : {"A1", "A3", "A4", "A5", "A6"}) EXPECT_FALSE(symbol(0x0A010001, name)) << name;
    EXPECT_TRUE(symbol(0x0A010001, "A_7"));  // the comma inside the quoted field is no name character
}

TEST_F(SymbolFilesTest, LbeAndCommentFiles) {
    // One name, a tab and a device per line. The empty line, the one without a tab and the one
    // without a device are passed over, which leaves 2; this reader has no error counter to report
    // them in.
    const std::string lbe = write("a.lbe", "a\tD0000\r\n\r\nb\tX0001\r\nnotab\r\nc\t\r\n");
    int registered = 0, errors = 0;
    ReadLbeFile(lbe, ImportTargetOf(nodes(), &node("PRESS1")), &registered);
    EXPECT_EQ(registered, 2);
    const auto a = symbol(0x0A010001, "A");
    const auto b = symbol(0x0A010001, "B");
    ASSERT_TRUE(a && b);
    // Property follows from the device: D0000 gives 2, X0001 gives 1.
    EXPECT_EQ(a->Property, 2u);
    EXPECT_EQ(b->Property, 1u);
    EXPECT_EQ(a->SamplingTime, defaultTime());
    EXPECT_EQ(texts().back(), "Node 'PRESS1': Registered 2 symbols.");

    const std::string blank = write("blank.csv", "KX_COMMENT \r\nD0001,WORD1\r\n");
    ReadVtdFile(blank, ImportTargetOf(nodes(), &node("PRESS2")), &registered, &errors);
    // With a blank after the head word the line below it is neither registered nor counted as an
    // error.
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(texts().back(), "Error 0 symbols\nRegistered 0 symbols.");

    const std::string comments = write("c.csv", "KX_COMMENT\nD0001,WORD1\n,NODEVICE\nD0002," + std::string(32, 'L') +
                                                    "\n'bits\nX0003,BIT1\n");
    ReadVtdFile(comments, ImportTargetOf(nodes(), &node("PRESS2")), &registered, &errors);
    // Here the device comes first and the name second. Of the five lines after the head two are
    // registered and two are errors, so one goes uncounted.
    EXPECT_EQ(registered, 2);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(symbol(0x0A010002, "WORD1")->Property, 2u);
    EXPECT_EQ(symbol(0x0A010002, "BIT1")->Property, 1u);
}

TEST_F(SymbolFilesTest, ImportByExtensionAndAMissingFile) {
    const SymbolImportTarget target = ImportTargetOf(nodes(), &node("PRESS3"));
    // An unknown extension is reported by the return value alone, without a message box.
    EXPECT_EQ(ImportSymbols(write("x.txt", "a\tD0000\n"), target), kSymbolFileUnknown);
    EXPECT_TRUE(texts().empty());
    // The extension is matched whatever its case.
    EXPECT_EQ(ImportSymbols(write("upper.LBE", "up\tD0009\n"), target), 0u);
    EXPECT_TRUE(symbol(0x0A010003, "UP"));
    const std::string missing = (testFolder() / "none.lqs").string();
    // Still 0 for a file that cannot be opened: the message box is what tells of the failure.
    EXPECT_EQ(ImportSymbols(missing, target), 0u);
    EXPECT_EQ(texts().back(), "<" + missing + "> Failed to open file.");
}

TEST_F(SymbolFilesTest, ThreeNodesExportedToOneFileAndReadBack) {
    const std::string source = write("source.lqs",
                                     "10.1.0.1,P1WORD,D0010,.WORD,1000\r\n"
                                     "10.1.0.2,P2BIT,X0011,.BIT,200\r\n"
                                     "10.1.0.3,\xE6\xB8\xA9\xE5\xBA\xA6,D0012,.FLOAT,300\r\n"
                                     "255.255.255.255,GLOBALX,D0013,.DWORD,400\r\n");
    ReadLqsFile(source, ImportTargetOf(nodes(), nullptr));
    const std::string out = (testFolder() / "export").string();
    int shown = 0;
    SetSymbolExportPresenter([&](CSymbolExportDlg& dialog) {
        ++shown;
        // The .lbe format is not offered for three nodes; the one-node test below gets it.
        EXPECT_FALSE(dialog.LbeOffered());
        // The name has no extension; the export adds ".LQS".
        dialog.fileName = out;
        dialog.exportGlobals = true;
        return true;
    });
    // The import above has already shown its own box, so the export is measured from here.
    const size_t before = m_recorder.shown().size();
    int index = 1;
    // The dialog comes up with index 1 and its answers serve the two later calls. The closing
    // message appears once, when the index reaches the count of 3.
    for (const char* name : {"PRESS1", "PRESS2", "PRESS3"}) EXPECT_EQ(ExportNodeSymbols(nodes(), node(name), 3, index++), 0u);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(m_recorder.shown().size(), before + 1);
    EXPECT_EQ(m_recorder.shown().back().text, "Symbol export is finished. ");
    std::ifstream file(out + ".LQS", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::string written = text.str();
    // Both head lines start with an apostrophe and cause no errors when the file is read back
    // below.
    EXPECT_TRUE(written.starts_with("'# Linquo Symbol file (format Version 1.5)\r\n"
                                    "'[IP Address],[Symbol Name],[Device Name],[Data Type],[Polling Time]\r\n"));
    EXPECT_NE(written.find("10.1.0.1,P1WORD,D0010,.WORD,1000\r\n"), std::string::npos);
    EXPECT_NE(written.find("10.1.0.2,P2BIT,X0011,.BIT,200\r\n"), std::string::npos);
    // The global symbols come once, with the first node.
    const size_t global = written.find("255.255.255.255,GLOBALX,D0013,.DWORD,400\r\n");
    EXPECT_NE(global, std::string::npos);
    // Searching again from one past the first hit finds a second copy, if there is one.
    EXPECT_EQ(written.find("GLOBALX", written.find("GLOBALX") + 1), std::string::npos);
    EXPECT_LT(global, written.find("P2BIT"));

    // Read back into an emptied table, everything returns.
    for (const char* name : {"P1WORD", "P2BIT"}) {
        // Each name is tried on both nodes; the pairs that do not exist come back empty and are
        // skipped.
        for (platform::DWORD ip : {0x0A010001u, 0x0A010002u})
            if (auto found = symbol(ip, name)) m_control->DeleteSymbol(&*found);
    }
    // The symbols must leave the table first, or the lookups below could find those of the first
    // import and prove nothing about the file.
    for (auto gone : {symbol(0x0A010003, "\xE6\xB8\xA9\xE5\xBA\xA6"), symbol(tolapi::kGlobalSymbolIPAdr, "GLOBALX")}) {
        ASSERT_TRUE(gone);
        m_control->DeleteSymbol(&*gone);
    }
    int registered = 0, errors = 0;
    ReadLqsFile(out + ".LQS", ImportTargetOf(nodes(), nullptr), &registered, &errors);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(registered, 4);
    const auto wide = symbol(0x0A010003, "\xE6\xB8\xA9\xE5\xBA\xA6");
    ASSERT_TRUE(wide);
    // .FLOAT is Property 10, so the data type survived the round trip.
    EXPECT_EQ(wide->Property, 10u);
    EXPECT_EQ(wide->SamplingTime, 300u);
    EXPECT_EQ(symbol(0x0A010002, "P2BIT")->Property, 1u);
    EXPECT_EQ(symbol(tolapi::kGlobalSymbolIPAdr, "GLOBALX")->SamplingTime, 400u);
}

TEST_F(SymbolFilesTest, LbeExportOfOneNodeReadBack) {
    ReadLqsFile(write("s.lqs", "10.1.0.1,W1,D0020,.DWORD,1000\r\n10.1.0.1,B1,X0021,.BIT,100\r\n10.1.0.1,W2,D0022,.WORD,50\r\n"),
                ImportTargetOf(nodes(), nullptr));
    const std::string out = (testFolder() / "one.lbe").string();
    SetSymbolExportPresenter([&](CSymbolExportDlg& dialog) {
        EXPECT_TRUE(dialog.LbeOffered());
        dialog.format = CSymbolExportDlg::kLbe;
        dialog.fileName = out;
        return true;
    });
    EXPECT_EQ(ExportNodeSymbols(nodes(), node("PRESS1"), 1, 1), 0u);
    std::ifstream file(out, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Words come first and bits after them, each group closed by an empty line: B1 moves behind W2
    // although it was imported between the two. Data type and polling time are not written.
    EXPECT_EQ(text.str(), "W1\tD0020\r\nW2\tD0022\r\n\r\nB1\tX0021\r\n\r\n");
    int registered = 0;
    // Read into PRESS2, so the originals on PRESS1 cannot be mistaken for the result.
    ReadLbeFile(out, ImportTargetOf(nodes(), &node("PRESS2")), &registered);
    EXPECT_EQ(registered, 3);
    // W1 was a .DWORD; the type is lost on the way and it returns as 2, as W2's polling time of 50
    // gives way to the default.
    EXPECT_EQ(symbol(0x0A010002, "W1")->Property, 2u);
    EXPECT_EQ(symbol(0x0A010002, "B1")->Property, 1u);
    EXPECT_EQ(symbol(0x0A010002, "W2")->SamplingTime, defaultTime());
}

TEST_F(SymbolFilesTest, CancelAndAnUncreatableFileStopTheExport) {
    SetSymbolExportPresenter([](CSymbolExportDlg&) { return false; });
    // A presenter that returns false cancels the export, which gives 4.
    EXPECT_EQ(ExportNodeSymbols(nodes(), node("PRESS1"), 2, 1), 4u);
    SetSymbolExportPresenter([&](CSymbolExportDlg& dialog) {
        // The folder "no" does not exist, so the file cannot be created. The code is again 4, but
        // here a box names the path.
        dialog.fileName = (testFolder() / "no" / "such.lqs").string();
        return true;
    });
    // Index 1 again brings up a new dialog: the cancelled run leaves nothing behind that this one
    // would reuse.
    EXPECT_EQ(ExportNodeSymbols(nodes(), node("PRESS1"), 2, 1), 4u);
    EXPECT_EQ(texts().back(), "Cannot Create Symbol file(" + (testFolder() / "no" / "such.lqs").string() + ").");
}

TEST_F(SymbolFilesTest, ExportHoldsNoFileBetweenNodesAndReportsAFailedClose) {
    ReadLqsFile(write("s2.lqs", "10.1.0.1,FIRSTW,D0030,.WORD,1000\r\n10.1.0.2,SECONDW,D0031,.WORD,1000\r\n"),
                ImportTargetOf(nodes(), nullptr));
    const std::string out = (testFolder() / "two.lqs").string();
    SetSymbolExportPresenter([&](CSymbolExportDlg& dialog) {
        dialog.fileName = out;
        return true;
    });
    // After the first of two nodes the file already holds that node's lines: nothing waits in an
    // open file for the next call (which may never come when the selection ends early).
    EXPECT_EQ(ExportNodeSymbols(nodes(), node("PRESS1"), 2, 1), 0u);
    // Opens the file afresh at each call, so it sees what has reached the disk and not what a
    // stream still buffers.
    auto contents = [&] {
        std::ifstream file(out, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    EXPECT_NE(contents().find("10.1.0.1,FIRSTW,D0030,.WORD,1000\r\n"), std::string::npos);
    EXPECT_EQ(contents().find("SECONDW"), std::string::npos);
    // The second call adds to the same file, and index 2 of 2 brings the closing message.
    EXPECT_EQ(ExportNodeSymbols(nodes(), node("PRESS2"), 2, 2), 0u);
    EXPECT_NE(contents().find("10.1.0.2,SECONDW,D0031,.WORD,1000\r\n"), std::string::npos);
    EXPECT_EQ(texts().back(), "Symbol export is finished. ");

    // A file whose bytes cannot be stored (its close fails): 61506, never 61507.
    const std::filesystem::path full = testFolder() / "full.lqs";
    // On Linux /dev/full opens normally but fails writes with "no space left", which a buffered
    // stream may notice only when it flushes or closes.
    std::filesystem::create_symlink("/dev/full", full);
    SetSymbolExportPresenter([&](CSymbolExportDlg& dialog) {
        dialog.fileName = full.string();
        return true;
    });
    const size_t before = texts().size();
    EXPECT_EQ(ExportNodeSymbols(nodes(), node("PRESS1"), 1, 1), 4u);
    // Exactly one new box: the failure is reported and no closing message follows it.
    ASSERT_EQ(texts().size(), before + 1);
    EXPECT_EQ(texts().back(), "Cannot Create Symbol file(" + full.string() + ").");

    // The head fits but a node's lines do not: the write's close fails, 61506 and no 61507.
    CSymbolExportDlg dialog(1);
    dialog.fileName = (testFolder() / "ok.lqs").string();
    // Creates a real file, so the head is stored before the path is swapped.
    ASSERT_TRUE(dialog.OpenExportFile());
    // The swap works because the dialog keeps no file open between calls: WriteNodeSymbols opens
    // the path again and lands on the full device.
    std::filesystem::remove(dialog.fileName);
    std::filesystem::create_symlink("/dev/full", dialog.fileName);
    EXPECT_FALSE(dialog.WriteNodeSymbols(*m_control, 0x0A010001));
    // The failure is also kept in the dialog, where it can be asked for after the call.
    EXPECT_TRUE(dialog.WriteFailed());
}

}  // namespace
