#pragma once
// CHistogramBar: the red, green, blue and grey histograms of the active document's picture as four
// curves over a dotted grid, on a linear or "log" scale. The counts live in the document; the bar
// makes them current when it paints, on a worker thread for large pictures.
#include <QFutureWatcher>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/histogram.h"

class CPictureDocument;
class QCheckBox;
class QPushButton;

// The y of each horizontal grid line, from the bottom up, for a client area bottom pixels high.
std::vector<int> HistogramGridRows(int bottom);
// The y of a count on the curves; the peak reaches about y = 40 and a count of 0 lies at bottom - 10.
int HistogramCurveY(long count, long peak, int bottom, bool log);

class CHistogramBar : public QWidget {
    Q_OBJECT
public:
    using ActiveDocument = std::function<CPictureDocument*()>;
    enum Curve { kRed, kGreen, kBlue, kGrey, kCurves };

    explicit CHistogramBar(ActiveDocument activeDocument, QWidget* parent = nullptr);

    QPushButton* CurveButton(Curve curve) const { return m_buttons[curve]; }
    QCheckBox* LogBox() const { return m_log_box; }
    // A count runs on a worker thread.
    bool IsCounting() const { return m_counting_doc != nullptr; }

    // Pictures with more pixels than this are counted on a worker thread.
    static constexpr uint64_t kLargestCountedAtOnce = uint64_t{1} << 20;

    // The template's size in the bar's font.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnChoiceChanged();
    // Counts the document's histogram when it is out of date and no operation is changing the picture.
    void EnsureCounts(CPictureDocument& doc);
    void OnCounted();
    void DrawGrid(QPainter& painter, int bottom) const;
    void DrawCurve(QPainter& painter, const std::array<long, 256>& counts, long peak, int bottom, QColor colour) const;

    ActiveDocument m_active_document;
    std::array<QPushButton*, kCurves> m_buttons{};
    QCheckBox* m_log_box;
    int m_show_red = 1;
    int m_show_green = 1;
    int m_show_blue = 1;
    int m_show_grey = 1;
    int m_log = 1;

    QFutureWatcher<SHistogram> m_watcher;
    // The document and picture generation being counted; the pointer is only compared, never followed,
    // as the document may be gone when the count ends.
    const CPictureDocument* m_counting_doc = nullptr;
    uint64_t m_counting_generation = 0;
};
