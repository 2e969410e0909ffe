#pragma once
// The commands that bring pictures in from outside: paste, screen capture, download from a web
// address, scanners. Each makes new documents through the document host.
#include <QKeySequence>
#include <QList>
#include <string>
#include <vector>

#include "acquire/sane_device.h"
#include "platform/command_target.h"

class CAppState;
class CDocumentHost;
class QWidget;

enum AcquireCommandId : int {
    ID_CAPTURE = 32789,
    ID_SELECT_SOURCE = 32824,
    ID_ACQUIRE = 32825,
    ID_DOWNLOAD = 32862,
    ID_EDIT_PASTE = 57637,
};

const std::vector<SCommandText>& AcquireCommands();
// Keys beyond the one in the menu text (Paste also answers Shift+Insert); empty for the menu text's own.
QList<QKeySequence> AcquireShortcuts(int id);

class CAcquireCommands : public CCommandTarget {
public:
    // parent: the window the dialogs and messages belong to; profilePath: where the chosen scanner is
    // remembered; saneLibrary: the scanner library's file name.
    CAcquireCommands(CAppState& app, CDocumentHost& host, QWidget* parent, std::string profilePath,
                     std::string saneLibrary = CSaneLibrary::kLibraryName);
    ~CAcquireCommands() override;

    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    void OnPaste();
    void OnDownload();
    void OnCapture();
    void CaptureThroughPortal();
    void OnSelectSource();
    void OnAcquire();
    // The scanners found; empty (with the user told why) when there is no library or no scanner.
    std::vector<SSaneDeviceInfo> FindScanners();

    CAppState& m_app;
    CDocumentHost& m_host;
    QWidget* m_parent;
    std::string m_profile_path;
    CSaneLibrary m_sane;
};
