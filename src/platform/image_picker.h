#pragma once
// An image picker: a "Select..." button that chooses a picture file through the program's open
// dialog, and a thumbnail button that shows that file 50 x 50. The dialog that owns the picker
// places the two buttons; the path is the picker's value.
#include <QObject>
#include <string>

#include "platform/picture_thumbnail.h"

class QPushButton;
class QWidget;

class CImagePicker : public QObject {
    Q_OBJECT
public:
    // title: the open dialog's title, such as "Open background image".
    CImagePicker(QString title, QWidget* dialog);

    QPushButton* SelectButton() const { return m_select; }
    QPushButton* ThumbnailButton() const { return m_thumbnail; }

    const std::string& Path() const { return m_path; }
    // Takes the path and shows its thumbnail.
    void SetPath(std::string path);
    // "Select...": the open dialog starting from the path; confirming takes the file chosen,
    // cancelling changes nothing. True when a file was chosen.
    bool Select();

private:
    QString m_title;
    std::string m_path;
    QPushButton* m_select;
    QPushButton* m_thumbnail;
};
