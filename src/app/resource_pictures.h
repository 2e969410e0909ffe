#pragma once
// The program's built-in pictures, held as Qt resources addressed by type and name ("JPG/IDR_JPG1"),
// and the application commands that open them as documents or write the two sample files.
#include <QIcon>
#include <vector>

#include "platform/command_target.h"

class CAppState;
class CDocumentHost;
class CPicture;

// Loads the resource picture with the kit format given. False, with the picture's last-error text
// set, when there is no such resource or the kit cannot read it.
bool LoadResource(CPicture& picture, const char* resource, int format);

// The program's icon, drawn at any size from its SVG.
QIcon ProgramIcon();

// The commands' menu texts, registered with the application's own.
const std::vector<SCommandText>& ResourceCommands();

class CResourceCommands : public CCommandTarget {
public:
    CResourceCommands(CAppState& app, CDocumentHost& host) : m_app(app), m_host(host) {}

    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    // A new document showing the resource picture of the command, titled with the shared counter.
    void OpenResourcePicture(int id);
    // Three pages, TIFF, GIF and JPEG, written to "multipage.tif" in the current folder.
    void SaveMultiPageTiff();
    // Seven frames of the GIF picture brightening and fading, written to "ani.gif" in the current folder.
    void SaveAnimatedGif();
    // Asks where the sample goes (the picture folder offered) and writes its frames there.
    void WriteSample(const char* fileName, const std::vector<CPicture*>& frames, int format);
    // Loads a resource picture; a failure is shown with the kit's text.
    bool LoadOrTell(CPicture& picture, const char* resource, int format);

    CAppState& m_app;
    CDocumentHost& m_host;
};
