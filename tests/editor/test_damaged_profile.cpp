// The editor started on a settings file it did not write: a damaged one, and one reached through a
// symbolic link. It warns once, keeps what it cannot use, and writes the file once at exit.
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "catalogue/profile.h"
#include "editor_support.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

class CDamagedProfileTest : public CEditorFixture {
    Q_OBJECT

    // Starts the editor afresh on the profile; the text of the message box it shows when warned.
    QString Restart(const std::string& profile, bool warned) {
        m_app.reset();
        auto shown = std::make_shared<QString>();
        if (warned)
            WhenShown<QMessageBox>([shown](QMessageBox& box) {
                *shown = box.text();
                box.accept();
            });
        m_app = std::make_unique<CImageApp>(profile, m_folder->Path().string());
        m_app->InitInstance({});
        return *shown;
    }

private slots:
    void aDamagedProfileWarnsOnceAndLosesNothingAtExit() {
        const std::string profile = *m_folder / "kestrix.ini";
        const std::string picture = *m_folder / "hopper.png";
        const std::string original = "[Recent File List]\nFile1=" + picture +
                                     "\n\n[Vellumcraft]\nm_frame_x=7\nm_future_key=kept\nthis line is damaged\n"
                                     "m_split_gap=12\nm_split_horz=2147483647\n[Future Section]\nkey=value\n";
        WriteText(profile, original);
        const QString warning = Restart(profile, true);
        QVERIFY2(warning.startsWith(QString::fromStdString("The settings file " + profile +
                                                           " is damaged at line 7: this line is damaged\n")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QString::fromStdString(profile + ".damaged")), qPrintable(warning));
        // Every good line counts: the settings, the recent files.
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_frame_x, 7);
        QCOMPARE(settings.m_split_gap, 12);
        QCOMPARE(settings.m_split_horz, 2);
        QCOMPARE(m_app->RecentFiles().Files(), std::vector<std::string>{picture});
        QCOMPARE(ReadText(profile), original);

        m_app->ExitInstance();
        QCOMPARE(ReadText(profile + ".damaged"), original);
        const std::string text = ReadText(profile);
        // The sections and keys the program does not know stay in their places; the bad line and the
        // value out of range are gone.
        QVERIFY2(text.starts_with("[Recent File List]\nFile1=" + picture + "\nFile2=\n"), text.c_str());
        QVERIFY2(text.find("\n[Vellumcraft]\nm_frame_x=7\nm_future_key=kept\nm_split_gap=12\nm_split_horz=2\n") !=
                     std::string::npos,
                 text.c_str());
        QVERIFY(text.find("\n[Future Section]\nkey=value\n") != std::string::npos);
        QVERIFY(text.find("damaged") == std::string::npos);
        CProfile written;
        QCOMPARE(written.Load(profile), CProfile::LoadResult::Read);

        // The file it wrote is sound: the next start says nothing (a box would wait for ever) and keeps
        // nothing aside.
        Restart(profile, false);
        m_app->ExitInstance();
        QVERIFY(!std::filesystem::exists(profile + ".damaged-2"));
    }

    void aLinkedProfileStaysALinkToTheFileItWrites() {
        std::filesystem::create_directory(*m_folder / "dotfiles");
        const std::string real = *m_folder / "dotfiles/kestrix.ini";
        WriteText(real, "[Vellumcraft]\nm_frame_x=9\n");
        const std::string link = *m_folder / "linked.ini";
        std::filesystem::create_symlink("dotfiles/kestrix.ini", link);
        Restart(link, false);
        QCOMPARE(m_app->State().m_settings.m_frame_x, 9);
        m_app->State().m_settings.m_frame_x = 4;
        m_app->ExitInstance();
        QVERIFY(std::filesystem::is_symlink(link));
        CProfile written;
        QCOMPARE(written.Load(real), CProfile::LoadResult::Read);
        QCOMPARE(written.Get("Vellumcraft", "m_frame_x").value_or(""), std::string("4"));
    }
};

KESTRIX_EDITOR_TEST(CDamagedProfileTest)
#include "test_damaged_profile.moc"
