#pragma once
// A push button that shows a colour and, when clicked, a popup to choose another: a grid of named
// colours, "Automatic" and "More Colors..." (the colour dialog; cancelling it keeps the colour).
// The value is a COLORREF (red in the low byte); "Automatic" is kAutomaticColour, which the
// effects draw as black since they use only the three low bytes.
#include <QFrame>
#include <QPushButton>

#include "kit/kit_types.h"

class CColourPopup;

class CColorButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr COLORREF kAutomaticColour = 0xFF000000;

    explicit CColorButton(QWidget* parent = nullptr);

    COLORREF Colour() const { return m_colour; }
    void SetColour(COLORREF colour);

    // Opens the popup below the button (what a click does); it closes itself when a choice is made.
    CColourPopup* ShowPopup();

signals:
    void ColourChanged(COLORREF colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose(COLORREF colour);

    COLORREF m_colour = 0;
};

// The popup of a colour button.
class CColourPopup : public QFrame {
    Q_OBJECT
public:
    struct SNamedColour {
        const char* name;
        COLORREF colour;
    };
    // The grid's colours, row by row.
    static const std::vector<SNamedColour>& NamedColours();

    CColourPopup(COLORREF current, QWidget* parent);

    // Runs the colour dialog, starting from the current colour.
    void ChooseMore();

signals:
    void Chosen(COLORREF colour);

private:
    QPushButton* MakeColourCell(const SNamedColour& named);

    COLORREF m_current;
};
