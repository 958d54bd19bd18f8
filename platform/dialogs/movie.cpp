// The movie generation dialog: image files gathered into a frame list kept in the byte order of
// their names, written on OK as a movie of the user data folder's "Movies" folder.
#include "platform/dialogs/dialogs.h"

#include "core/files.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "media/movie.h"
#include "platform/shell/events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<PIC> AnimMovie;

int Superior(const char* a, const char* b) {
    const size_t n = std::min(std::strlen(a), std::strlen(b));
    for (size_t i = 0; i < n; i++) {
        const signed char x = (signed char)a[i], y = (signed char)b[i];
        if (x < y) return -1;
        if (x > y) return 1;
    }
    return 0;
}

bool MOVAddFILE(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (std::strlen(path) >= sizeof PIC::path) return false;
    for (const PIC& p : AnimMovie)
        if (std::strcmp(p.name, name) == 0) return false;
    PIC p;
    std::snprintf(p.path, sizeof p.path, "%s", path);
    std::snprintf(p.name, sizeof p.name, "%s", name);
    AnimMovie.push_back(p);
    return true;
}

void SortMovieFrames() {
    for (size_t i = 0; i < AnimMovie.size(); i++)
        for (size_t j = i + 1; j < AnimMovie.size(); j++)
            if (Superior(AnimMovie[i].name, AnimMovie[j].name) == 1) std::swap(AnimMovie[i], AnimMovie[j]);
}

std::string MoviePath(const std::string& name) {
    const std::string folder = std::string(ExecutablePath) + "/Movies/";
    return name.find('.') == std::string::npos ? folder + name + ".movie" : folder + name;
}

namespace {

// A frame read by the reader of its file's own extension; false for a file that does not read.
// (The PNG and DDS readers hand back a substitute picture for a damaged file: their report
// tells it apart.)
bool readFrame(const PIC& p, IMAGE_DATAS* image) {
    *image = IMAGE_DATAS{nullptr, 0, 0, 0, 0};
    IMAGE_ClearReport();
    if (!fexist(p.path) || !READ_IMAGESTRICT(p.path, image, 0) || !image->data || image->X <= 0 || image->Y <= 0 ||
        IMAGE_LastReport().kind == IMAGE_DAMAGED || IMAGE_LastReport().kind == IMAGE_UNSUPPORTED) {
        std::free(image->data);
        image->data = nullptr;
        return false;
    }
    return true;
}

class AppMovie : public BrowserController {
public:
    std::vector<std::string> tableRows;

    AppMovie() : BrowserController("appmovie", "Generate a movie", false) {
        dialog.w = BROWSER_W + 200;
        static_cast<bwListBox*>(Outlet("_browser"))->multiple = true;
        List("table", nullptr, nullptr, BROWSER_W, 30, 192, BROWSER_H - 130, true);
        Label(nullptr, "Movie", 8, BROWSER_H - 64, 60, 22);
        Field("FileMovie", "", 70, BROWSER_H - 66, 200, 22);
        Button("Add", "doAdd", [this] { doAdd(); }, BROWSER_W, BROWSER_H - 92, 92, 24);
        Button("Remove", "doSub", [this] { doSub(); }, BROWSER_W + 100, BROWSER_H - 92, 92, 24);
        Button("OK", "doOk", [this] { doOk(); }, BROWSER_W + 20, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
        }, BROWSER_W + 108, BROWSER_H - 40, 80, 24);
    }

    void reloadTable() {
        tableRows.clear();
        for (const PIC& p : AnimMovie) tableRows.emplace_back(p.name);
        ShowRows(static_cast<bwListBox*>(Outlet("table")), tableRows);
    }
    void reload() override {
        BrowserController::reload();
        reloadTable();
    }
    void fileDoubleClicked(const FileSystemNode&) override { reloadTable(); }

    // The paths given (entries without a '.' skipped), then the list sorted.
    void add(const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            if (path.find('.') != std::string::npos) MOVAddFILE(path.c_str());
        SortMovieFrames();
        reloadTable();
    }
    void doAdd() { add(SelectedPaths()); }
    void doSub() {
        auto* t = static_cast<bwListBox*>(Outlet("table"));
        std::vector<PIC> kept;
        for (size_t r = 0; r < AnimMovie.size(); r++)
            if (!(r < (size_t)LISTBOX_MAX_ROWS && t->selection[r])) kept.push_back(AnimMovie[r]);
        AnimMovie.swap(kept);
        reloadTable();
    }
    void doOk() {
        write(Text("FileMovie"));
        std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
        End();
    }

    // The movie of the listed frames; a message, nothing written, for a name that is not a plain
    // file name, an image that does not read, frames of different sizes or a file that cannot be
    // written.
    void write(const std::string& name) {
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            POK_INFO("The movie needs a plain file name.");
            return;
        }
        const int n = (int)AnimMovie.size();
        if (n > MOVIE_MAX_FRAMES) {
            char m[96];
            std::snprintf(m, sizeof m, "A movie holds at most %d frames.", MOVIE_MAX_FRAMES);
            POK_INFO(m);
            return;
        }
        int w = -1, h = -1;
        for (const PIC& p : AnimMovie) {
            IMAGE_DATAS image;
            if (!readFrame(p, &image)) {
                std::string m = "The image " + std::string(p.name) + " cannot be read.";
                POK_INFO(m.c_str());
                return;
            }
            std::free(image.data);
            if (w >= 0 && (image.X != w || image.Y != h)) {
                POK_INFO("Images must be the same size.");
                return;
            }
            w = image.X, h = image.Y;
        }
        // Each frame read again as it is written: one picture in memory at a time.
        IMAGE_DATAS frame{nullptr, 0, 0, 0, 0};
        const std::string path = MoviePath(name);
        const bool written = WriteMovie(path.c_str(), n, 10, [&](int k) -> IMAGE_DATAS* {
            std::free(frame.data);
            frame.data = nullptr;
            return readFrame(AnimMovie[(size_t)k], &frame) && frame.X == w && frame.Y == h ? &frame : nullptr;
        });
        std::free(frame.data);
        if (!written) {
            const std::string m = "The movie " + path + " cannot be written.";
            POK_INFO(m.c_str());
        }
    }

    // Values: the movie's name, then the image files added; then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        SetText("FileMovie", a.values.empty() ? "" : a.values[0]);
        add(std::vector<std::string>(a.values.begin() + (a.values.empty() ? 0 : 1), a.values.end()));
        Act("doOk");
    }
};

void generateMovie() {
    MainFrame = 0;
    auto* c = dynamic_cast<AppMovie*>(FindController("appmovie"));
    if (!c || !SetBrowser({"png", "tiff", "tif", "jp2", "j2k", "bmp", "jpg", "tga", "lbm", "pcx", "dds", "gif"},
                          current_path)) {
        if (DialogsAnswerThemselves()) TakeDialogAnswer();
        return ViewFocusC();
    }
    c->reload();
    c->Present();
}

}  // namespace

void RegisterMovieDialog() { RegisterController(std::make_unique<AppMovie>()); }
void SetMovieDialogPointer() { GenerateMovieC = generateMovie; }
