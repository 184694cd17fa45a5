#include "TextRenderer.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "Blenders.h"
#include "Log.h"
#include "Settings.h"
#include "Setup.h"
#include "Transforms.h"
#include "glyph.h"
#include "glyph_gl.h"
#include "glyph_internal.h"

namespace ol {

namespace {

constexpr int FIRST_CODE = 32;
constexpr int CODE_COUNT = 96;
// An italic argument that stands for the other object's angle in a copying load.
constexpr int SAME_ITALICS = -361;

// Serials of the objects alive now. Built on first use and never freed, because text objects
// are also static objects of other files, built and destroyed in an order this file does not
// control.
std::unordered_set<uint64_t>& LiveSerials() {
    static auto* serials = new std::unordered_set<uint64_t>();
    return *serials;
}
uint64_t nextSerial = 1;

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------

namespace TextLayout {

namespace {

int ClampToInt(int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Truncated toward zero, as a conversion would be where the value fits.
int ClampToInt(float v) {
    if (!(v < 2147483648.0f)) return std::isnan(v) ? 0 : INT_MAX;
    if (v < -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void Lines(const std::string& text, int x, int y, int lineHeight, const Draw& draw) {
    const size_t firstBreak = text.find('\n');
    if (firstBreak == std::string::npos) {
        // The common single line goes out without a copy.
        if (!text.empty()) draw(text, x, y);
        return;
    }
    size_t start = 0;
    for (size_t i = firstBreak; i != std::string::npos; i = text.find('\n', start)) {
        draw(text.substr(start, i - start), x, y);
        y += lineHeight;
        start = i + 1;
    }
    if (start < text.size()) draw(text.substr(start), x, y);
}

void Aligned(const std::string& line, int x, int y, int maxLineWidth, TextAlignment alignment,
             const Measure& measure, const Draw& draw) {
    // Worked out wide: a width near the ends of the int range must not wrap a line around to
    // the other side of the screen.
    const auto spare = [&] { return static_cast<int64_t>(maxLineWidth) - measure(line); };
    switch (alignment) {
        case RIGHT:
            draw(line, ClampToInt(x + spare()), y);
            return;
        case CENTER:
            draw(line, ClampToInt(x + spare() / 2), y);
            return;
        case JUSTIFY: {
            size_t spaces = 0;
            for (char c : line) spaces += c == ' ' ? 1 : 0;
            if (spaces == 0) {
                draw(line, x, y);
                return;
            }
            const float extra = static_cast<float>(spare()) / static_cast<float>(spaces);
            float pen = static_cast<float>(x);
            size_t start = 0;
            for (size_t i = line.find(' '); i != std::string::npos; i = line.find(' ', start)) {
                const std::string word = line.substr(start, i - start);
                draw(word, ClampToInt(pen), y);
                pen += static_cast<float>(measure(word + " ")) + extra;
                start = i + 1;
            }
            if (start < line.size()) draw(line.substr(start), ClampToInt(pen), y);
            return;
        }
        case LEFT:
        default:
            draw(line, x, y);
            return;
    }
}

void Wrapped(const std::string& text, int x, int y, int maxLineWidth, TextAlignment alignment,
             int lineHeight, const Measure& measure, const Draw& draw) {
    // Lines ended by a newline, and the last line, are never stretched.
    const TextAlignment closing = alignment == JUSTIFY ? LEFT : alignment;
    size_t lineStart = 0;
    size_t lastSpace = 0;
    bool firstWord = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\n') continue;
        // Only after a space since the last break: a single overlong word stays whole.
        if (!firstWord && measure(text.substr(lineStart, i - lineStart)) > maxLineWidth) {
            Aligned(text.substr(lineStart, lastSpace - lineStart), x, y, maxLineWidth, alignment,
                    measure, draw);
            y += lineHeight;
            lineStart = lastSpace + 1;
        }
        if (c == ' ') {
            lastSpace = i;
            firstWord = false;
        } else {
            Aligned(text.substr(lineStart, i - lineStart), x, y, maxLineWidth, closing, measure,
                    draw);
            y += lineHeight;
            lineStart = i + 1;
            lastSpace = 0;
            firstWord = true;
        }
    }
    if (lineStart >= text.size()) return;
    std::string rest = text.substr(lineStart);
    if (!firstWord && measure(rest) > maxLineWidth) {
        Aligned(text.substr(lineStart, lastSpace - lineStart), x, y, maxLineWidth, alignment,
                measure, draw);
        y += lineHeight;
        rest = text.substr(lastSpace + 1);
    }
    Aligned(rest, x, y, maxLineWidth, closing, measure, draw);
}

int Width(const std::string& text, const Measure& measure) {
    int widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size()) {
                const int w = measure(text.substr(start));
                if (w > widest) widest = w;
            }
            break;
        }
        const int w = measure(text.substr(start, end - start));
        if (w > widest) widest = w;
        start = end + 1;
    }
    return widest;
}

int Height(const std::string& text, int lineHeight) {
    int lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (!text.empty() && text.back() != '\n') ++lines;
    return lineHeight * lines;
}

}  // namespace TextLayout

// ---- Queued loads ---------------------------------------------------------------------------

OlLoadResult TextRenderer::FileLoader::Load(TextRenderer& target) {
    return target.Load(filename.c_str(), w, h, color, italics, true) ? LOAD_DONE : LOAD_FAILED;
}

TextRenderer::RendLoader::RendLoader(const TextRenderer* source_, int w_, int h_, int italics_,
                                     Rgba color_)
    : Loader(w_, h_, italics_, color_), source(source_), sourceSerial(source_->serial) {}

OlLoadResult TextRenderer::RendLoader::Load(TextRenderer& target) {
    // A source destroyed before the queue ran will never become valid.
    if (LiveSerials().count(sourceSerial) == 0) return LOAD_FAILED;
    if (!source->IsValid()) return LOAD_NOT_YET;
    return target.Load(*source, w, h, color, italics) ? LOAD_DONE : LOAD_FAILED;
}

// ---- Construction ---------------------------------------------------------------------------

TextRenderer::TextRenderer() : serial(nextSerial++) {
    LiveSerials().insert(serial);
    AddToCollection();
}

TextRenderer::TextRenderer(const char* filename, int w, int h, Rgba col, int italics_,
                           bool useHinting_)
    : italics(italics_), useHinting(useHinting_), color(col), serial(nextSerial++) {
    LiveSerials().insert(serial);
    AddToCollection();
    if (!Load(filename, w, h, col, italics_, useHinting_)) {
        OlError("Cannot construct a TextRenderer - Loading font '" +
                std::string(filename != nullptr ? filename : "(null)") + "' failed!");
    }
}

TextRenderer::TextRenderer(const TextRenderer& otherRenderer, int w, int h, Rgba col,
                           int italics_)
    : italics(italics_), useHinting(otherRenderer.useHinting), color(col),
      serial(nextSerial++) {
    LiveSerials().insert(serial);
    AddToCollection();
    if (!Load(otherRenderer, w, h, col, italics_)) {
        OlError("Cannot construct a TextRenderer - The font face from the other TextRenderer is invalid!");
    }
}

TextRenderer::TextRenderer(GLYPH_FACE* face_, int w, int h, Rgba col, int italics_)
    : italics(italics_), color(col), serial(nextSerial++) {
    LiveSerials().insert(serial);
    AddToCollection();
    if (!Load(face_, w, h, col, italics_)) {
        OlError(std::string("Cannot construct a TextRenderer - The passed font face is ") +
                (face_ == nullptr ? "null" : "invalid") + " !");
    }
}

TextRenderer::~TextRenderer() {
    Destroy(true);
    LiveSerials().erase(serial);
}

// ---- Loading --------------------------------------------------------------------------------

void TextRenderer::Queue(std::unique_ptr<Loader> loader) {
    // A loader being run is held by ExecuteQueuedCommands, not here, so replacing never frees it.
    pending = std::move(loader);
}

void TextRenderer::DropQueuedLoad() {
    // A load still waiting (a copy of a source not yet valid) would otherwise run over this
    // later one as soon as its source turns valid. The loader being run, if any, is held by
    // ExecuteQueuedCommands and not here.
    pending.reset();
}

bool TextRenderer::Load(const char* filename, int w, int h, Rgba col, int italics_,
                        bool useHinting_) {
    if (filename == nullptr) {
        OlError("Attempted to load a true type font with a null filename!");
        return false;
    }
    if (!Setup::IsScreenSetUp()) {
        OlLog("Loading queued for font: " + std::string(filename), true);
        Queue(std::make_unique<FileLoader>(filename, w, h, italics_, col));
        return true;
    }
    DropQueuedLoad();
    useHinting = useHinting_;
    const std::string path = Setup::ToAbsolutePathname(filename);
    OlLog("Loading a true type font: " + path, true);
    face = gk_load_face_from_file(path.c_str(), 0);
    const bool loaded = face != nullptr && Load(face, w, h, col, italics_);
    if (!loaded) OlError("Font loading failed!");
    return loaded;
}

bool TextRenderer::Load(const TextRenderer& otherRenderer, int w, int h, Rgba col,
                        int italics_) {
    if (!Setup::IsScreenSetUp()) {
        OlLog("Font copying queued", true);
        Queue(std::make_unique<RendLoader>(&otherRenderer, w, h, italics_, col));
        return true;
    }
    DropQueuedLoad();
    OlLog("Copying font", true);
    if (!col.IsValid()) col = otherRenderer.GetColor();
    if (italics_ == SAME_ITALICS) italics_ = otherRenderer.GetItalics();
    return Load(otherRenderer.GetFace(), w, h, col, italics_);
}

bool TextRenderer::Load(GLYPH_FACE* face_, int w, int h, Rgba col, int italics_) {
    if (Setup::IsScreenSetUp()) DropQueuedLoad();
    if (face_ == nullptr) return false;
    // A reload replaces the renderer this object made; nothing else holds it. One freed by a
    // clean-up of the glyph library is only forgotten.
    UnloadFromGPU();
    if (LiveRend() != nullptr) gk_done_renderer(rend);
    rend = nullptr;
    color = col;
    face = face_;
    faceId = face_->id;
    glyphGeneration = _gk_library_generation;
    GLYPH_REND* made = gk_create_renderer(face_, nullptr);
    if (made == nullptr) {
        UnloadFromGPU();
        rend = nullptr;
        return false;
    }
    // The renderer takes -45 to 45 degrees; any other angle leaves its glyphs upright, and the
    // stored angle says so.
    italics = gk_rend_set_italic(made, italics_) != 0 ? italics_ : 0;
    // Fails also for a renderer that could not take the face.
    if (gk_rend_set_size_pixels(made, w, h) == 0) {
        gk_done_renderer(made);
        UnloadFromGPU();
        rend = nullptr;
        return false;
    }
    if (useHinting) {
        gk_rend_set_hinting_default(made);
    } else {
        gk_rend_set_hinting_off(made);
    }
    gk_rend_set_antialiasing_on(made);
    rend = made;
    SendToGPU();
    return IsValid();
}

// ---- Registry -------------------------------------------------------------------------------

void TextRenderer::Destroy(bool removeFromRegistry) {
    UnloadFromGPU();
    if (removeFromRegistry) OlGetCollection()->Remove(this);
}

OlLoadResult TextRenderer::ExecuteQueuedCommands() {
    if (!pending) return LOAD_DONE;
    // The loader runs outside `pending`, so a load that queues anew cannot free it mid-run.
    std::unique_ptr<Loader> running = std::move(pending);
    const OlLoadResult result = running->Load(*this);
    if (result == LOAD_NOT_YET && !pending) pending = std::move(running);
    return result;
}

void TextRenderer::UnloadToMemory() { UnloadFromGPU(); }

void TextRenderer::SendToGPU() {
    UnloadFromGPU();
    if (LiveRend() == nullptr || !Setup::IsScreenSetUp()) return;
    texture = gk_create_texture(rend, FIRST_CODE, CODE_COUNT);
    if (texture == nullptr) return;
    gk_send_texture_to_gpu(texture);
    if (texture->texture_id == GK_TEXTURE_NOT_SENT) {
        // Not uploaded: the object is not valid rather than drawing blank quads.
        gk_destroy_texture(texture);
        texture = nullptr;
    }
}

bool TextRenderer::IsValid() const {
    return LiveRend() != nullptr && texture != nullptr && LiveFace() != nullptr;
}

bool TextRenderer::IsLoadingQueued() const { return pending != nullptr; }

void TextRenderer::AddToCollection() { OlGetCollection()->Add(this); }

void TextRenderer::UnloadFromGPU() {
    if (texture == nullptr) return;
    gk_unload_texture_from_gpu(texture);
    gk_destroy_texture(texture);
    texture = nullptr;
}

// ---- Drawing and measuring ------------------------------------------------------------------

void TextRenderer::StartRendering() const {
    const Rgba& c = Transforms::ColorChannels();
    const Rgba drawn(color.r * c.r, color.g * c.g, color.b * c.b, color.a * c.a);
    gk_rend_set_text_alpha_color(LiveRend(), drawn.SpecialPacked());
}

void TextRenderer::FinishRendering() const {
    Blenders::SelectBlender();
    if (Settings::TextureMappingUsed()) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void TextRenderer::DrawLine(const std::string& line, int x, int y) const {
    if (texture == nullptr || LiveRend() == nullptr) return;
    gk_render_line_gl_utf8(texture, line.c_str(), x, y);
}

int TextRenderer::MeasureWidth(const std::string& text) const {
    return gk_text_width_utf8(LiveRend(), text.c_str());
}

int TextRenderer::Ascender() const { return gk_rend_ascender_pixels(LiveRend()); }

GLYPH_REND* TextRenderer::LiveRend() const {
    return glyphGeneration == _gk_library_generation ? rend : nullptr;
}

GLYPH_FACE* TextRenderer::LiveFace() const {
    if (glyphGeneration != _gk_library_generation) return nullptr;
    // Asked of the library rather than of the renderer: a refused load keeps the face but has
    // no renderer to lose it when the face is unloaded.
    return _gk_face_is_alive(face, faceId) ? face : nullptr;
}

void TextRenderer::Print(const std::string& text, int x, int y) const {
    if (!IsValid()) return;
    StartRendering();
    TextLayout::Lines(text, x, y, Ascender(),
                      [this](const std::string& line, int lx, int ly) { DrawLine(line, lx, ly); });
}

void TextRenderer::Print(const std::string& text, int x, int y, int maxLineWidth,
                         TextAlignment alignment) const {
    if (!IsValid()) return;
    StartRendering();
    TextLayout::Wrapped(
        text, x, y, maxLineWidth, alignment, Ascender(),
        [this](const std::string& piece) { return MeasureWidth(piece); },
        [this](const std::string& line, int lx, int ly) { DrawLine(line, lx, ly); });
}

void TextRenderer::RenderLineAligned(const std::string& line, int x, int y, int maxLineWidth,
                                     TextAlignment alignment) const {
    TextLayout::Aligned(
        line, x, y, maxLineWidth, alignment,
        [this](const std::string& piece) { return MeasureWidth(piece); },
        [this](const std::string& piece, int lx, int ly) { DrawLine(piece, lx, ly); });
}

int TextRenderer::Width(const std::string& text) const {
    return TextLayout::Width(text,
                             [this](const std::string& piece) { return MeasureWidth(piece); });
}

int TextRenderer::Height(const std::string& text) const {
    return TextLayout::Height(text, Ascender());
}

int TextRenderer::FirstLineWidth(const std::string& text) const {
    return MeasureWidth(text.substr(0, text.find('\n')));
}

int TextRenderer::FirstLineHeight(const std::string&) const { return Ascender(); }

void TextRenderer::SetItalics(int newItalics) {
    if (newItalics == italics) return;
    if (LiveRend() == nullptr) {
        // Nothing to rebuild yet; keep only an angle a renderer would take.
        if (newItalics >= -45 && newItalics <= 45) italics = newItalics;
        return;
    }
    const bool hadTexture = texture != nullptr;
    if (gk_rend_set_italic(rend, newItalics) == 0) return;
    italics = newItalics;
    // An object unloaded from the GPU stays unloaded until it is sent again.
    if (hadTexture) SendToGPU();
}

}  // namespace ol
