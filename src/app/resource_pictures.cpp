/*
 * Turns built-in resources into open documents and into two multi-frame sample files. A table
 * links each picture command to its resource, format and title, and LoadResource reads the bytes
 * and decodes them in memory. Opening a picture ends in a new document from the host. The two save
 * commands instead prepare their frames, then share WriteSample, which asks for a path and encodes
 * them through WriteFrames. Load and write failures are shown to the user through the host.
 */
#include "app/resource_pictures.h"

#include <QFile>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "app/app_commands.h"
#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/file_prompt.h"
#include "document/format_table.h"
#include "document/text_format.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

namespace {

struct SResourcePicture {
    int id;
    const char* text;
    const char* resource;
    int format;
    const char* title;
};

// A row supplies the menu text, the enabling and the opening of its command, so a new picture
// needs no other change in this code. The two save commands name their resources themselves and
// must be changed separately if a resource is renamed. The %d in a title takes the shared image
// number.
constexpr SResourcePicture kResourcePictures[] = {
    {ID_LOAD_BITMAP_RESOURCE, "S&unset (BMP)", "BITMAP/131", FORMAT_BMP, "BITMAP Resource Image %d"},
    {ID_LOAD_JPEG_RESOURCE, "&Meadow (JPEG)", "JPG/IDR_JPG2", FORMAT_JPG, "JPEG Resource Image %d"},
    {ID_LOAD_ICON_RESOURCE, "&Picture Icon (ICO)", "ICO/135", FORMAT_ICO, "Icon Resource Image %d"},
    {ID_LOAD_GIF_RESOURCE, "&Balloon (GIF)", "GIF/136", FORMAT_GIF, "GIF Resource Image %d"},
    {ID_LOAD_PNG_RESOURCE, "&Flower (PNG)", "PNG/137", FORMAT_PNG, "PNG Resource Image %d"},
    {ID_LOAD_TIF_RESOURCE, "&Colour Bars (TIFF)", "TIF/141", FORMAT_TIF, "TIF Resource Image %d"},
};

const SResourcePicture* FindResourcePicture(int id) {
    for (const SResourcePicture& picture : kResourcePictures)
        if (picture.id == id) return &picture;
    return nullptr;
}

constexpr const char* kMultiPageText = "&Save MultiPageTIFF";
constexpr const char* kAnimatedText = "Save &Animated GIF";
constexpr const char* kMultiPageFile = "multipage.tif";
constexpr const char* kAnimatedFile = "ani.gif";
constexpr const char* kSampleSaved = "file %s saved to disk";

constexpr uint32_t kPaletteBits = 8;
constexpr uint32_t kTrueColourBits = 24;
constexpr int kAnimationLoops = 3;
// Each frame is cleared to the background before the next is drawn.
constexpr uint8_t kRestoreBackground = 2;

// The animation's three brightened copies: brightness step and frame delay.
struct SAnimationStep {
    long brightness;
    uint32_t delay;
};
constexpr uint32_t kPlainDelay = 22;
// With the plain frame's delay of 22, the seven frames add up to 22+22+22+44+22+22+22 = 176, the
// brightest one being held twice as long as the others.
constexpr SAnimationStep kAnimationSteps[] = {{22, 22}, {44, 22}, {66, 44}};
constexpr long kFullContrast = 100;

// The file has one colour table, so every frame takes the same palette: the frames' own colours when
// they fit (each frame choosing its own would leave the brighter ones mapped back onto the first
// frame's colours), else the kit's standard palette. The pictures are 24-bit.
std::vector<RGBQUAD> SharedPalette(const std::vector<const CPicture*>& pictures) {
    constexpr size_t kMaxColours = size_t{1} << kPaletteBits;
    std::set<uint32_t> colours;
    for (const CPicture* picture : pictures)
        for (uint32_t y = 0; y < picture->GetHeight(); ++y) {
            // The row's start is fetched anew for each y, so padding at the end of a row isn't
            // read as pixels. The step of three bytes is why the pictures must be 24-bit.
            const uint8_t* pixel = picture->GetBits(y);
            for (uint32_t x = 0; x < picture->GetWidth(); ++x, pixel += 3) {
                // Three bytes are packed into one number to make them comparable, first byte
                // lowest: 10, 20, 30 become 0x1E140A, which the loop below unpacks to {10, 20, 30,
                // 0}. The 257th distinct colour ends the search at once.
                colours.insert(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16);
                if (colours.size() > kMaxColours) return CPicture::StandardPalette(kPaletteBits);
            }
        }
    std::vector<RGBQUAD> palette;
    for (const uint32_t colour : colours)
        palette.push_back({uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0});
    return palette;
}

// Writes the pictures as one multi-frame file through a temporary file, so a failure keeps what was there.
bool WriteFrames(const std::string& path, const std::vector<CPicture*>& frames, int format, std::string& error) {
    return WriteFileAtomically(
        path, [&](CKitFile& file) { return EncodePictures(file, frames, format, false, &error); }, error);
}

}  // namespace

// The resources live in a static library, whose registration the linker would otherwise drop.
static void InitResources() {
    // The static's initialiser runs once, however often this is called. The function stands
    // outside the unnamed namespace because Q_INIT_RESOURCE can't be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(kestrix);
        return true;
    }();
    (void)registered;
}

QIcon ProgramIcon() {
    InitResources();
    return QIcon(QStringLiteral(":/icons/kestrix.svg"));
}

bool LoadResource(CPicture& picture, const char* resource, int format) {
    InitResources();
    QFile file(QStringLiteral(":/") + QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly)) {
        // The missing resource is reported through the picture, where LoadOrTell also looks for
        // decoding errors.
        picture.SetLastError(std::string("The program has no resource ") + resource);
        return false;
    }
    const QByteArray data = file.readAll();
    return DecodePicture(picture, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), format);
}

const std::vector<SCommandText>& ResourceCommands() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference. The pictures come in table order, then the two samples.
    static const std::vector<SCommandText> commands = [] {
        std::vector<SCommandText> list;
        for (const SResourcePicture& picture : kResourcePictures) list.push_back({picture.id, picture.text});
        list.push_back({ID_SAVE_MULTIPAGE_TIFF, kMultiPageText});
        list.push_back({ID_SAVE_ANIMATED_GIF, kAnimatedText});
        return list;
    }();
    return commands;
}

bool CResourceCommands::UpdateCommand(int id, SCommandUi& ui) {
    // False means the id belongs to another target. The commands handled here need no open
    // document, so they are enabled in all cases.
    if (!FindResourcePicture(id) && id != ID_SAVE_MULTIPAGE_TIFF && id != ID_SAVE_ANIMATED_GIF) return false;
    ui.enabled = true;
    return true;
}

void CResourceCommands::RunCommand(int id) {
    if (id == ID_SAVE_MULTIPAGE_TIFF) SaveMultiPageTiff();
    else if (id == ID_SAVE_ANIMATED_GIF) SaveAnimatedGif();
    else if (FindResourcePicture(id)) OpenResourcePicture(id);
}

bool CResourceCommands::LoadOrTell(CPicture& picture, const char* resource, int format) {
    if (LoadResource(picture, resource, format)) return true;
    m_host.ShowMessage(picture.GetLastError());
    return false;
}

void CResourceCommands::OpenResourcePicture(int id) {
    // The dereference relies on RunCommand having found the id in the table.
    const SResourcePicture& resource = *FindResourcePicture(id);
    auto picture = std::make_unique<CPicture>();
    // Loading comes before NewDocument, so a failed load leaves no empty document behind and uses
    // up no image number.
    if (!LoadOrTell(*picture, resource.resource, resource.format)) return;
    CPictureDocument* doc = m_host.NewDocument();
    if (!doc) return;
    doc->SetPicture(std::move(picture));
    doc->SetTitle(FormatText(resource.title, m_app.UseImageNumber()));
    doc->MarkReadableAgain();
    doc->UpdateAllViews(HINT_REFIT);
    doc->UpdateStatusPanes();
}

void CResourceCommands::SaveMultiPageTiff() {
    CPicture tiff, gif, jpeg;
    // Every failure is told before giving up.
    const bool tiffLoaded = LoadOrTell(tiff, "TIF/141", FORMAT_TIF);
    const bool gifLoaded = LoadOrTell(gif, "GIF/136", FORMAT_GIF);
    const bool jpegLoaded = LoadOrTell(jpeg, "JPG/IDR_JPG2", FORMAT_JPG);
    if (!tiffLoaded || !gifLoaded || !jpegLoaded) return;
    // Only the JPEG is reduced to 8 bits; the other two pages are written as loaded.
    jpeg.DecreaseBpp(kPaletteBits, true);
    WriteSample(kMultiPageFile, {&tiff, &gif, &jpeg}, FORMAT_TIF);
}

void CResourceCommands::SaveAnimatedGif() {
    CPicture plain;
    if (!LoadOrTell(plain, "GIF/136", FORMAT_GIF)) return;
    // Widened before the copies are made, so all four pictures are 24-bit, as SharedPalette needs.
    plain.IncreaseBpp(kTrueColourBits);
    std::vector<CPicture> lighter(std::size(kAnimationSteps), plain);
    for (size_t i = 0; i < lighter.size(); ++i) lighter[i].Light(kAnimationSteps[i].brightness, kFullContrast);

    // The colours must be collected before finish runs, since it reduces the pictures to 8 bits.
    // The indices 0 to 2 here and in the frame list match the three steps, so adding a step means
    // extending both.
    const std::vector<RGBQUAD> palette = SharedPalette({&plain, &lighter[0], &lighter[1], &lighter[2]});
    auto finish = [&palette](CPicture& picture, uint32_t delay) {
        picture.DecreaseBpp(kPaletteBits, false, palette.data(), uint32_t(palette.size()));
        // The top or bottom corner pixel at (0, 0) gives the transparent colour. Its index is read
        // after the reduction, because only then does the picture have palette indices.
        picture.SetTransIndex(picture.GetPixelIndex(0, 0));
        picture.SetFrameDelay(delay);
        picture.SetDisposalMethod(kRestoreBackground);
    };
    finish(plain, kPlainDelay);
    for (size_t i = 0; i < lighter.size(); ++i) finish(lighter[i], kAnimationSteps[i].delay);
    // The loop count is set on the picture that becomes the first frame.
    plain.SetLoops(kAnimationLoops);

    // Brightening, then fading back: plain, +22, +44, +66, +44, +22, plain.
    const std::vector<CPicture*> frames = {&plain,      &lighter[0], &lighter[1], &lighter[2],
                                           &lighter[1], &lighter[0], &plain};
    WriteSample(kAnimatedFile, frames, FORMAT_GIF);
}

void CResourceCommands::WriteSample(const char* fileName, const std::vector<CPicture*>& frames, int format) {
    // The user says where: the working folder may hold a file of that name, or be no place for it.
    std::string path = (std::filesystem::path(m_app.m_picture_folder) / fileName).string();
    // The prompt may change this copy, but the file is still written in the format passed in. For
    // the animation, a name such as "cat.png" is kept whole and gets a dot and the GIF extension
    // after it.
    int chosen = format;
    if (!PromptImageFile(m_app, m_host, path, false, &chosen, nullptr)) return;
    // The sample has one format; a name promising another gets that format's extension added.
    if (SaveFormatOfPath(path) != format) path += "." + FirstExtension(format);
    std::string error;
    if (WriteFrames(path, frames, format, error)) m_host.ShowNotice(FormatText(kSampleSaved, path.c_str()));
    else m_host.ShowMessage(error);
}
