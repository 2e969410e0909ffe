#include "panels/histogram_bar.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "platform/image_button.h"

namespace {

// Template 154 in dialog units, and its "log" check box.
constexpr int kTemplateWidth = 186, kTemplateHeight = 115;
constexpr int kLogX = 148, kLogY = 7, kLogWidth = 30, kLogHeight = 15;
constexpr int kLogGap = 8;

struct SCurveButton {
    const char* text;
    QRect rect;
    ButtonIcon icon;
};
const std::array<SCurveButton, CHistogramBar::kCurves> kCurveButtons = {{
    {"R", QRect(QPoint(10, 8), QPoint(59, 35)), ButtonIcon::Cancel},
    {"G", QRect(QPoint(60, 8), QPoint(109, 35)), ButtonIcon::Ok},
    {"B", QRect(QPoint(110, 8), QPoint(159, 35)), ButtonIcon::Font},
    {"gray", QRect(QPoint(160, 8), QPoint(209, 35)), ButtonIcon::Preview},
}};
const std::array<QColor, CHistogramBar::kCurves> kCurveColours = {QColor(222, 0, 0), QColor(0, 222, 0),
                                                                  QColor(0, 0, 222), QColor(64, 64, 64)};

// The grid: columns every 32 pixels, rows every tenth of the drawing height.
constexpr int kFirstColumn = 41, kColumnStep = 32, kColumnsEnd = 265;
constexpr int kGridTop = 40, kGridLeft = 8, kGridRight = 268;
// The frame is open at the top.
constexpr int kFrameLeft = 9, kFrameRight = 266, kFrameTop = 38, kFrameBottomGap = 9;
constexpr int kCurveLeft = 10;

// Dialog units of the bar's font, as the template's sizes are given.
QSize DialogUnits(const QWidget& widget, int x, int y) {
    const QFontMetrics metrics = widget.fontMetrics();
    return QSize(x * metrics.averageCharWidth() / 4, y * metrics.height() / 8);
}

}  // namespace

std::vector<int> HistogramGridRows(int bottom) {
    std::vector<int> rows;
    const int span = bottom - kGridTop;
    if (span <= 0) return rows;
    const int step = std::max(span / 10, 1);
    for (int k = 0; k * step < span; ++k) rows.push_back(bottom - kFrameBottomGap - k * step);
    return rows;
}

int HistogramCurveY(long count, long peak, int bottom, bool log) {
    // The share of the peak is taken first, so that the peak itself lands exactly on the top line
    // whatever its size; a factor rounded to single precision could put it a pixel above.
    const double share =
        log ? std::log10(double(count) + 1) / std::log10(double(peak) + 1) : double(count) / double(peak);
    return static_cast<int>(double(bottom - 10) - share * double(bottom - 50));
}

CHistogramBar::CHistogramBar(ActiveDocument activeDocument, QWidget* parent)
    : QWidget(parent), m_active_document(std::move(activeDocument)) {
    int left = kCurveButtons[0].rect.left();
    for (int curve = 0; curve < kCurves; ++curve) {
        auto* button = new CImageButton(kCurveButtons[curve].icon, kCurveButtons[curve].text, this);
        // A font wider than the template's widens the buttons rather than cutting their texts.
        QRect rect = kCurveButtons[curve].rect;
        rect.moveLeft(std::max(rect.left(), left));
        rect.setWidth(std::max(rect.width(), button->sizeHint().width()));
        button->setGeometry(rect);
        left = rect.right() + 1;
        // Not flat: a flat button shows no difference between on and off in the usual styles.
        button->setCheckable(true);
        button->setChecked(true);
        connect(button, &QPushButton::toggled, this, &CHistogramBar::OnChoiceChanged);
        m_buttons[curve] = button;
    }
    m_log_box = new QCheckBox(QStringLiteral("log"), this);
    const QSize logPosition = DialogUnits(*this, kLogX, kLogY);
    m_log_box->setGeometry(QRect(QPoint(std::max(logPosition.width(), left + kLogGap), logPosition.height()),
                                 DialogUnits(*this, kLogWidth, kLogHeight)));
    m_log_box->setChecked(true);
    setMinimumSize(sizeHint().width(), kGridTop);
    connect(m_log_box, &QCheckBox::toggled, this, &CHistogramBar::OnChoiceChanged);
    connect(&m_watcher, &QFutureWatcher<SHistogram>::finished, this, &CHistogramBar::OnCounted);
}

QSize CHistogramBar::sizeHint() const {
    const QSize size = DialogUnits(*this, kTemplateWidth, kTemplateHeight);
    return QSize(std::max(size.width(), m_log_box->geometry().right() + kLogGap), size.height());
}

void CHistogramBar::OnChoiceChanged() {
    m_show_red = m_buttons[kRed]->isChecked();
    m_show_green = m_buttons[kGreen]->isChecked();
    m_show_blue = m_buttons[kBlue]->isChecked();
    m_show_grey = m_buttons[kGrey]->isChecked();
    m_log = m_log_box->isChecked();
    update();
}

void CHistogramBar::EnsureCounts(CPictureDocument& doc) {
    CHistogramState& state = doc.Histogram();
    const CPicture* picture = doc.GetPicture();
    // A running operation announces its end with an update, which brings the bar back here.
    if (state.IsCurrent() || !picture || doc.IsBusy()) return;
    if (uint64_t{picture->GetWidth()} * picture->GetHeight() <= kLargestCountedAtOnce) {
        state.Store(CountHistogram(*picture), state.PictureGeneration());
        return;
    }
    // One count at a time; when it ends the bar paints again and counts what is then out of date.
    if (IsCounting()) return;
    // The worker reads the picture itself; the document waits for it before changing the picture.
    m_counting_doc = &doc;
    m_counting_generation = state.PictureGeneration();
    CHistogramState* counting = &state;
    counting->BeginCount();
    m_watcher.setFuture(QtConcurrent::run([picture, counting] {
        const SHistogram counts = CountHistogram(*picture);
        counting->EndCount();
        return counts;
    }));
}

void CHistogramBar::OnCounted() {
    // Only the active document can be followed safely; a count for another is dropped.
    CPictureDocument* doc = m_active_document();
    if (doc && doc == m_counting_doc) doc->Histogram().Store(m_watcher.result(), m_counting_generation);
    m_counting_doc = nullptr;
    update();
}

void CHistogramBar::DrawGrid(QPainter& painter, int bottom) const {
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    for (int x = kFirstColumn; x < kColumnsEnd; x += kColumnStep) painter.drawLine(x, kGridTop, x, bottom - 6);
    for (const int y : HistogramGridRows(bottom)) painter.drawLine(kGridLeft, y, kGridRight, y);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    const int frameBottom = bottom - kFrameBottomGap;
    const QPoint frame[] = {
        {kFrameLeft, kFrameTop}, {kFrameLeft, frameBottom}, {kFrameRight, frameBottom}, {kFrameRight, kFrameTop}};
    painter.drawPolyline(frame, 4);
}

void CHistogramBar::DrawCurve(QPainter& painter, const std::array<long, 256>& counts, long peak, int bottom,
                              QColor colour) const {
    QPolygon curve(256);
    for (int i = 0; i < 256; ++i) curve[i] = QPoint(kCurveLeft + i, HistogramCurveY(counts[i], peak, bottom, m_log));
    painter.setPen(QPen(colour, 1));
    painter.drawPolyline(curve);
}

void CHistogramBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int bottom = height();
    DrawGrid(painter, bottom);
    CPictureDocument* doc = m_active_document();
    if (!doc || !doc->GetPicture()) return;
    EnsureCounts(*doc);
    const CHistogramState& state = doc->Histogram();
    const SHistogram& counts = state.Counts();
    if (!state.IsCurrent() || counts.m_hist_max == 0) return;
    const std::array<std::pair<int, const std::array<long, 256>*>, kCurves> curves = {{
        {m_show_red, &counts.m_hist_red},
        {m_show_green, &counts.m_hist_green},
        {m_show_blue, &counts.m_hist_blue},
        {m_show_grey, &counts.m_hist_grey},
    }};
    for (int curve = 0; curve < kCurves; ++curve)
        if (curves[curve].first)
            DrawCurve(painter, *curves[curve].second, counts.m_hist_max, bottom, kCurveColours[curve]);
}
