// The device table's refresh and paint of a 1000-field view offscreen (recompute from the
// calculator with every column's width over all rows, size, then painting a page of 100 rows with
// the bar column) beside plain code that reads the same property texts of every field, measures
// their longest length per column, and draws the same page's cells, texts and bars with QPainter.
#include "unit_chart_fixture.h"

#include "unitchart/chart_geometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kFields = 1000;
constexpr int kLines = 100;

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// A 1000-field view with the bar column shown and 100 lines a page.
struct BenchView {
    BenchView() {
        application();
        for (int i = 0; i < kFields; ++i) view.source->addItem("Item" + std::to_string(i), (i * 7) % 120);
        view.display->GetSettings(0).linePerPage = kLines;
        view.attach();
        for (unitchart::SUnitScopeColumn& c : view.display->GetColumns(0).columns) {
            if (c.propertyId == 0) c.visible = 1;
        }
        view.main().Apply();
        image = QImage(view.main().size(), QImage::Format_RGB32);
    }
    unitchart_test::ViewFixture view;
    QImage image;
};

void BM_TableRefreshAndPaint(benchmark::State& state) {
    BenchView b;
    for (auto _ : state) {
        b.view.calculator->UpdateData(0);
        b.view.display->Refresh();  // recompute from the calculator, size, buttons
        QPainter p(&b.image);
        b.view.main().Paint(p);
        benchmark::DoNotOptimize(b.image.constBits());
    }
}
BENCHMARK(BM_TableRefreshAndPaint)->Unit(benchmark::kMillisecond);

void BM_PlainTextsAndBars(benchmark::State& state) {
    BenchView b;
    unitchart::CUnitChartWnd& w = b.view.main();
    const unitchart::CUnitScopeData& columns = b.view.display->GetColumns(0);
    const unitchart::SChartMetrics m = w.Metrics();
    const QFont font = w.TableFont();
    const int ascent = QFontMetrics(font).ascent();
    std::vector<chartkit::CGDBField*> fields;
    for (int i = 0; i < kFields; ++i) fields.push_back(w.RowField(i));
    for (auto _ : state) {
        std::vector<size_t> longest(columns.columns.size(), 0);
        for (chartkit::CGDBField* f : fields) {
            for (size_t c = 0; c < columns.columns.size(); ++c) {
                chartkit::DWORD at = 0;
                chartkit::CGDBProperty* p = f->FindFieldProperty2(columns.columns[c].propertyId, at);
                if (p != nullptr) longest[c] = std::max(longest[c], p->toString().size());
            }
        }
        benchmark::DoNotOptimize(longest.data());
        QPainter p(&b.image);
        p.fillRect(b.image.rect(), Qt::white);
        p.setFont(font);
        for (int k = 0; k < kLines; ++k) {
            chartkit::CGDBField* f = fields[static_cast<size_t>(k)];
            for (const unitchart::SUnitScopeColumn& c : columns.columns) {
                if (c.visible == 0) continue;
                const chartkit::RECT r = unitchart::CellRect(m, c, k);
                const QRect cell(r.left, r.top, r.right - r.left, r.bottom - r.top);
                p.fillRect(cell, Qt::white);
                if (c.propertyId == 0) {
                    const double share = f->GetPropertyValue() / 100.0;
                    p.fillRect(cell.adjusted(4, 4, -4, -4).adjusted(0, 0, static_cast<int>(-(1 - share) * cell.width()), 0),
                               Qt::blue);
                    continue;
                }
                chartkit::DWORD at = 0;
                chartkit::CGDBProperty* prop = f->FindFieldProperty2(c.propertyId, at);
                p.drawText(cell.left(), cell.top() + m.rowSpacing + ascent,
                           QString::fromStdString(" " + (prop != nullptr ? prop->toString() : std::string())));
            }
        }
        benchmark::DoNotOptimize(b.image.constBits());
    }
}
BENCHMARK(BM_PlainTextsAndBars)->Unit(benchmark::kMillisecond);

}  // namespace
