#pragma once
// Asked once when several pictures with unsaved changes would close together (Close All, Exit):
// which of them to save. Every picture is checked at first; the user may uncheck some.
#include <QDialog>
#include <QStringList>
#include <vector>

class QListWidget;
class QPushButton;

class CUnsavedPicturesDialog : public QDialog {
    Q_OBJECT
public:
    enum class CChoice { Save, DiscardAll, Cancel };

    CUnsavedPicturesDialog(const QStringList& titles, QWidget* parent);
    // Runs the dialog; Save comes with the positions of the pictures left checked.
    CChoice Ask();
    std::vector<int> Chosen() const;

private:
    // "Save All" while every picture is checked, "Save Selected" otherwise.
    void UpdateSaveButton();

    QListWidget* m_list;
    QPushButton* m_save;
    CChoice m_choice = CChoice::Cancel;
};
