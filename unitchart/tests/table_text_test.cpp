// Texts of the table in a vertical face ("@" in front of the face): the face without the "@",
// the characters that stand upright, the text running top to bottom with upright characters
// after turned ones, and a table drawn in such a face, with screenshots in both languages.
#include "unit_chart_fixture.h"

#include "unitchart/table_text.h"

#include "testing_qt/offscreen_widgets.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace unitchart {
namespace {

using unitchart_test::ViewFixture;

// The rectangle of the painted (not white) pixels of `image`; empty when none.
QRect inkOf(const QImage& image, const QRect& within) {
    QRect ink;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

struct Drawn {
    QRect taken;  // what DrawTableText reports
    QRect ink;    // what it painted
};

Drawn draw(const QString& text, bool vertical) {
    // Fonts need the application, also when this case runs in a process of its own.
    testing_support::offscreenApplication();
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    Drawn d;
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        d.taken = DrawTableText(painter, font, vertical, 100, 20, text);
    }
    d.ink = inkOf(image, image.rect());
    return d;
}

TEST(TableTextTest, AnAtSignInFrontOfTheFaceMakesItVertical) {
    struct Case {
        const char* stored;
        const char* family;
        bool vertical;
    };
    const Case cases[] = {{"@ＭＳ ゴシック", "ＭＳ ゴシック", true},
                          {"ＭＳ ゴシック", "ＭＳ ゴシック", false},
                          {"MS Sans Serif", "MS Sans Serif", false},
                          {"Mono@Face", "Mono@Face", false},
                          {"@", "", true},
                          {"", "", false}};
    for (const Case& c : cases) {
        const STableFace face = TableFaceOf(c.stored);
        EXPECT_EQ(face.family, QString::fromUtf8(c.family)) << c.stored;
        EXPECT_EQ(face.vertical, c.vertical) << c.stored;
    }
}

TEST(TableTextTest, FullWidthCharactersStandUprightAndMarksTurnWithTheLine) {
    const struct {
        char32_t c;
        bool upright;
    } cases[] = {
        {U'A', false},  {U'1', false},  {U' ', false},   {U'é', false},
        {U'あ', true},  {U'ア', true},  {U'漢', true},   {U'Ａ', true},  {U'１', true},
        {U'ｱ', false},  // half-width kana
        {U'ー', false}, {U'（', false}, {U'」', false},  {U'～', false}, {U'…', false},
        {U'、', true},  {U'。', true},  {U'한', true},   {U'𠀋', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StandsUprightInVerticalText(c.c), c.upright) << static_cast<uint32_t>(c.c);
}

TEST(TableTextTest, AVerticalTextRunsDownAHorizontalOneAcross) {
    const QString text = QStringLiteral(" Item name");
    const Drawn across = draw(text, false);
    const Drawn down = draw(text, true);
    ASSERT_FALSE(across.ink.isEmpty());
    ASSERT_FALSE(down.ink.isEmpty());
    EXPECT_GT(across.ink.width(), across.ink.height());
    EXPECT_GT(down.ink.height(), 2 * down.ink.width());
    // Turned, not merely squeezed: the vertical ink is as long as the horizontal ink is wide.
    EXPECT_NEAR(down.ink.height(), across.ink.width(), 3);
    EXPECT_NEAR(down.ink.width(), across.ink.height(), 3);
    // Inside the line it reports, which starts at the given corner.
    EXPECT_TRUE(down.taken.contains(down.ink)) << down.ink.x() << "," << down.ink.y();
    EXPECT_EQ(down.taken.topLeft(), QPoint(100, 20));
    EXPECT_EQ(down.taken.width(), QFontMetrics([] {
                                      QFont f("DejaVu Sans");
                                      f.setPixelSize(16);
                                      return f;
                                  }()).height());
}

TEST(TableTextTest, AQuarterTurnToTheRightPutsTheLettersTopsOnTheRight) {
    // "T" turned to the right has its bar at the right edge of its ink: a column of ink there
    // as long as the letter is wide, and a single line across the middle.
    const Drawn t = draw(QStringLiteral("T"), true);
    ASSERT_FALSE(t.ink.isEmpty());
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(16);
        painter.setPen(Qt::black);
        DrawTableText(painter, font, true, 100, 20, QStringLiteral("T"));
    }
    auto inkInColumn = [&](int x) {
        int n = 0;
        for (int y = t.ink.top(); y <= t.ink.bottom(); ++y) n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    EXPECT_GE(inkInColumn(t.ink.right()), t.ink.height() - 2);
    EXPECT_LT(inkInColumn(t.ink.left()), t.ink.height() / 2);
}

TEST(TableTextTest, UprightCharactersFollowTheTurnedOnesDownTheLine) {
    const Drawn latin = draw(QStringLiteral("AB"), true);
    const Drawn mixed = draw(QStringLiteral("AB漢字"), true);
    const Drawn kanji = draw(QStringLiteral("漢字"), true);
    ASSERT_FALSE(latin.ink.isEmpty());
    ASSERT_FALSE(kanji.ink.isEmpty());
    // The ideographs come below the letters, each one square and upright, not turned.
    EXPECT_EQ(mixed.ink.top(), latin.ink.top());
    EXPECT_GT(mixed.ink.bottom(), latin.ink.bottom() + kanji.ink.height() - 3);
    EXPECT_GT(kanji.ink.height(), kanji.ink.width() + kanji.ink.width() / 2);
    EXPECT_EQ(mixed.taken.height(), latin.taken.height() + kanji.taken.height());
}

class VerticalFaceTableTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
};

TEST_F(VerticalFaceTableTest, ATableInAVerticalFaceDrawsItsCellsDownwards) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        // The same table in the plain face and in its vertical form.
        QRect titleInk[2];
        for (int vertical = 0; vertical < 2; ++vertical) {
            ViewFixture v;
            v.addItems(6);
            SDrawSettingParams& s = v.display->GetSettings(0);
            s.faceName = vertical ? "@ＭＳ ゴシック" : "ＭＳ ゴシック";
            s.lineFeedSize = 30;  // tall rows, so that a vertical text shows a few characters
            s.linePerPage = 3;
            v.attach();
            CUnitChartWnd& w = v.main();
            EXPECT_EQ(w.IsVerticalFace(), vertical == 1);
            EXPECT_EQ(w.TableFont().family(), QStringLiteral("ＭＳ ゴシック"));
            // The cells keep the plain face's measures: "M" of the font without the "@".
            EXPECT_EQ(s.textSizeY, QFontMetrics(w.TableFont()).height() + 2 * s.lineFeedSize);
            const QImage image = w.grab().toImage();
            // The first column's title cell, from its left edge to the next rule line.
            const SUnitScopeColumn& first = v.display->GetColumns(0).columns[0];
            const QRect cell(1, 1, first.width * s.textSizeX - 2, s.textSizeY - 2);
            titleInk[vertical] = inkOf(image, cell);
            if (vertical == 1) {
                CUnitChartHost* host = v.display->GetHost();
                host->resize(900, 420);
                EXPECT_FALSE(testing_support::saveScreenshot(
                                 *host, std::string("unitchart-vertical-face-") + language)
                                 .empty());
            }
        }
        ASSERT_FALSE(titleInk[0].isEmpty());
        ASSERT_FALSE(titleInk[1].isEmpty());
        // Across: wider than high; down: higher than wide and within one line's width.
        EXPECT_GT(titleInk[0].width(), titleInk[0].height());
        EXPECT_GT(titleInk[1].height(), titleInk[1].width());
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace unitchart
