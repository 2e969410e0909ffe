#include "app/workspace_background.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "app/resource_pictures.h"
#include "document/workspace_background.h"

namespace {

constexpr int kCaptionPixelSize = 36;
// Tints stay muted: the workspace colour's saturation is capped at this.
constexpr uint8_t kMaxTintSaturation = 100;

std::unique_ptr<CPicture> LoadBuiltinPicture() {
    auto picture = std::make_unique<CPicture>();
    if (!LoadResource(*picture, CWorkspaceBackground::kBuiltinPicture, FORMAT_JPG)) return nullptr;
    return picture;
}

}  // namespace

CWorkspaceBackground::CWorkspaceBackground(CWorkspaceBackgroundState& state, QWidget* parent)
    : QMdiArea(parent), m_state(state), m_caption_font(QStringLiteral("Times New Roman")) {
    m_caption_font.setStyleHint(QFont::Serif);
    m_caption_font.setPixelSize(kCaptionPixelSize);
    m_caption_font.setBold(true);
    m_caption_font.setItalic(true);
    // Until the choice is applied the built-in picture shows, tinted whatever the settings say.
    m_picture = LoadBuiltinPicture();
    if (m_picture) Tint(*m_picture);
}

void CWorkspaceBackground::Refresh() {
    m_cache = QImage();
    viewport()->update();
}

void CWorkspaceBackground::ApplyChoice() {
    m_state.m_refresh = false;
    if (m_state.m_use_builtin) m_picture = LoadBuiltinPicture();
    else if (m_state.m_picture && m_state.m_picture->IsValid())
        m_picture = std::make_unique<CPicture>(*m_state.m_picture);
    else m_picture.reset();
    // A copy is tinted, so the application's picture stays as read and a later choice can show it untinted.
    if (m_picture && !m_state.m_no_tint) Tint(*m_picture);
}

void CWorkspaceBackground::Tint(CPicture& picture) const {
    const QColor workspace = palette().color(QPalette::Dark);
    RGBQUAD rgb;
    rgb.rgbRed = uint8_t(workspace.red());
    rgb.rgbGreen = uint8_t(workspace.green());
    rgb.rgbBlue = uint8_t(workspace.blue());
    // The kit carries hue, saturation and lightness in the red, green and blue bytes.
    const RGBQUAD hsl = CPicture::RGBtoHSL(rgb);
    picture.Colorize(hsl.rgbRed, std::min(hsl.rgbGreen, kMaxTintSaturation));
}

void CWorkspaceBackground::paintEvent(QPaintEvent* event) {
    if (m_state.m_refresh) {
        ApplyChoice();
        m_cache = QImage();
    }
    const QSize size = viewport()->size();
    if (m_cache.size() != size) m_cache = Compose(size);
    QPainter painter(viewport());
    painter.drawImage(event->rect(), m_cache, event->rect());
}

void CWorkspaceBackground::resizeEvent(QResizeEvent* event) {
    QMdiArea::resizeEvent(event);
    // The picture follows the top-left corner and the caption the bottom-right one: all of it moves.
    if (m_cache.size() != viewport()->size()) Refresh();
}

QImage CWorkspaceBackground::Compose(QSize size) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Window));
    if (m_picture && !image.isNull()) {
        SDisplayBuffer target;
        target.pixels = reinterpret_cast<uint32_t*>(image.bits());
        target.width = image.width();
        target.height = image.height();
        target.stride = image.bytesPerLine() / 4;
        m_picture->Tile(target, 0, 0);
    }
    DrawCaption(image);
    return image;
}

void CWorkspaceBackground::DrawCaption(QImage& image) const {
    // The margins come from the area's ordinary font, the caption's extent from its own.
    const QFontMetrics plain(font());
    const int averageWidth = plain.averageCharWidth(), height = plain.height();
    const QFontMetrics caption(m_caption_font);
    const QString text = QString::fromLatin1(kCaption);
    const int right = image.width(), bottom = image.height();
    QRect box;
    box.setCoords(right - averageWidth / 2 - caption.horizontalAdvance(text), bottom - height / 5 - caption.height(),
                  right - 1, bottom - 1);

    QPainter painter(&image);
    painter.setFont(m_caption_font);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // Drawn three times, each with the left edge moved: a dark edge, a light edge, then the face.
    painter.setPen(Qt::black);
    painter.drawText(box, flags, text);
    box.setLeft(box.left() + (-3 * averageWidth) / 5);
    painter.setPen(Qt::white);
    painter.drawText(box, flags, text);
    box.setLeft(box.left() + averageWidth / 5);
    painter.setPen(palette().color(QPalette::Button));
    painter.drawText(box, flags, text);
}
