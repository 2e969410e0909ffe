#pragma once
// The commands that bring pictures in from outside: paste, screen capture, download from a web
// address, scanners. Each makes new documents through the document host.
#include <QKeySequence>
#include <QList>
#include <string>
#include <vector>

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

const std::vector<CCommandText>& AcquireCommands();
// Keys beyond the one in the menu text (Paste also answers Shift+Insert); empty for the menu text's own.
QList<QKeySequence> AcquireShortcuts(int id);

class CAcquireCommands : public CCommandTarget {
public:
    // parent: the window the dialogs and messages belong to.
    CAcquireCommands(CAppState& app, CDocumentHost& host, QWidget* parent);

    bool UpdateCommand(int id, CCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    void OnPaste();
    void OnDownload();
    void OnCapture();

    CAppState& m_app;
    CDocumentHost& m_host;
    QWidget* m_parent;
};
