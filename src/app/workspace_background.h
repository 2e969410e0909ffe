#pragma once
// CWorkspaceBackground: the MDI area behind the child windows. It tiles a picture tinted toward
// the workspace colour from the top-left corner (or fills with the desktop colour when there is
// none) and draws the program's caption, embossed, in the bottom-right corner.
#include <QFont>
#include <QImage>
#include <QMdiArea>
#include <memory>

#include "kit/picture.h"

struct CWorkspaceBackgroundState;

class CWorkspaceBackground : public QMdiArea {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Kettlebrook ";
    // The built-in picture among the program's resources.
    static constexpr const char* kBuiltinPicture = "JPG/IDR_JPG1";

    // state is the application's background choice; it must outlive this window.
    explicit CWorkspaceBackground(CWorkspaceBackgroundState& state, QWidget* parent = nullptr);

    // Paints the whole area again, applying the background choice anew when the state asks for it
    // (the options dialog sets the state, then calls this).
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Takes the picture the state chooses, tinted when the state wants it so; clears the request.
    void ApplyChoice();
    // Recolours the picture with the hue and saturation of the workspace colour.
    void Tint(CPicture& picture) const;
    // The background at the viewport's size: tiled picture or desktop colour, then the caption.
    QImage Compose(QSize size) const;
    void DrawCaption(QImage& image) const;

    CWorkspaceBackgroundState& m_state;
    QFont m_caption_font;
    // The picture being tiled, already tinted; none shows the desktop colour.
    std::unique_ptr<CPicture> m_picture;
    // What the viewport shows, kept until the size or the choice changes.
    QImage m_cache;
};
