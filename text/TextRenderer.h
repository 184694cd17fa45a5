#pragma once
// The graphics layer's font object: one TrueType face at one pixel size, italic angle, hinting
// mode and colour, with a glyph texture of the character codes 32 to 127, that prints lines of
// text at screen pixel positions. A GPU resource of the layer's registry: a load asked for
// before the screen exists is queued and carried out when the screen is set up.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "GarbageCollector.h"
#include "Rgba.h"

struct GLYPH_FACE;
struct GLYPH_REND;
struct GLYPH_TEXTURE;

namespace ol {

enum TextAlignment : int32_t {
    LEFT = 0,
    RIGHT = 1,
    CENTER = 2,
    JUSTIFY = 3,
};

// Line breaking and alignment, apart from any font or OpenGL: widths come from `measure` and
// every piece to draw goes to `draw` with its pen position (x, baseline y).
namespace TextLayout {
using Measure = std::function<int(const std::string&)>;
using Draw = std::function<void(const std::string& line, int x, int y)>;

// Lines split at newlines: the first baseline at y, each further one `lineHeight` lower; empty
// lines are skipped (but take their height), a final newline adds nothing.
void Lines(const std::string& text, int x, int y, int lineHeight, const Draw& draw);
// Word wrapping at spaces and newlines within maxLineWidth; a single word wider than the line
// stands alone and overflows. Lines ended by a newline, and the last line, are never justified.
void Wrapped(const std::string& text, int x, int y, int maxLineWidth, TextAlignment alignment,
             int lineHeight, const Measure& measure, const Draw& draw);
// One line placed by its alignment within maxLineWidth starting at x.
void Aligned(const std::string& line, int x, int y, int maxLineWidth, TextAlignment alignment,
             const Measure& measure, const Draw& draw);
// The widest piece between newlines (a trailing empty piece does not count).
int Width(const std::string& text, const Measure& measure);
// lineHeight per newline, once more when the text does not end with one; 0 for "".
int Height(const std::string& text, int lineHeight);
}  // namespace TextLayout

class TextRenderer : public GarbageCollected {
public:
    TextRenderer();
    TextRenderer(const char* filename, int w, int h, Rgba col, int italics,
                 bool useHinting);
    TextRenderer(const TextRenderer& otherRenderer, int w, int h, Rgba col, int italics);
    TextRenderer(GLYPH_FACE* face, int w, int h, Rgba col, int italics);
    ~TextRenderer() override;

    // Copies would share (and free twice) one glyph texture.
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Loads a font file; relative names are taken from the program's folder. Before the screen
    // exists the load is queued (and will use hinting) and true is returned.
    bool Load(const char* filename, int w, int h, Rgba col, int italics, bool useHinting);
    // The other object's face at new settings; a missing colour and italics -361 stand for the
    // other object's. Before the screen exists it waits until the other object is valid.
    bool Load(const TextRenderer& otherRenderer, int w, int h, Rgba col, int italics);
    // A renderer and glyph texture for the face.
    bool Load(GLYPH_FACE* face, int w, int h, Rgba col, int italics);

    // Prints lines with the first baseline at y, each further line one ascender lower.
    void Print(const std::string& text, int x, int y) const;
    // Prints with word wrapping within maxLineWidth and the alignment.
    void Print(const std::string& text, int x, int y, int maxLineWidth,
               TextAlignment alignment) const;

    int Width(const std::string& text) const;
    int Height(const std::string& text) const;
    int FirstLineWidth(const std::string& text) const;
    int FirstLineHeight(const std::string& text) const;

    void SetColor(const Rgba& col) { color = col; }
    Rgba GetColor() const { return color; }
    // Rebuilds the glyphs when the angle changes and the renderer takes it (-45 to 45).
    void SetItalics(int newItalics);
    int GetItalics() const { return italics; }
    bool UsesHinting() const { return useHinting; }

    // Null also once the face has been unloaded, or the glyph library cleaned up, under the
    // object.
    GLYPH_FACE* GetFace() const { return LiveFace(); }

    void UnloadFromGPU();
    // Hands the text colour, times the global colour channels, to the renderer.
    void StartRendering() const;
    // Re-selects the layer's blender and texturing after text drawn by hand.
    void FinishRendering() const;
    void RenderLineAligned(const std::string& line, int x, int y, int maxLineWidth,
                           TextAlignment alignment) const;

    // GarbageCollected
    void Destroy(bool removeFromRegistry) override;
    OlLoadResult ExecuteQueuedCommands() override;
    void UnloadToMemory() override;
    void SendToGPU() override;
    bool IsValid() const override;
    bool IsLoadingQueued() const override;
    void AddToCollection() override;

    // A queued load.
    class Loader {
    public:
        Loader(int w_, int h_, int italics_, Rgba color_)
            : w(w_), h(h_), italics(italics_), color(color_) {}
        virtual ~Loader() = default;
        virtual OlLoadResult Load(TextRenderer& target) = 0;

    protected:
        int w, h;
        int italics;
        Rgba color;
    };

    // A file load; keeps its own copy of the name.
    class FileLoader : public Loader {
    public:
        FileLoader(std::string filename_, int w_, int h_, int italics_, Rgba color_)
            : Loader(w_, h_, italics_, color_), filename(std::move(filename_)) {}
        OlLoadResult Load(TextRenderer& target) override;

    private:
        std::string filename;
    };

    // A copy of another object's face; waits while the other is not valid, and fails when it
    // has been destroyed meanwhile.
    class RendLoader : public Loader {
    public:
        RendLoader(const TextRenderer* source_, int w_, int h_, int italics_, Rgba color_);
        OlLoadResult Load(TextRenderer& target) override;

    private:
        const TextRenderer* source;
        uint64_t sourceSerial;
    };

private:
    void Queue(std::unique_ptr<Loader> loader);
    // A load carried out now supersedes one still queued.
    void DropQueuedLoad();
    // Draws one line of the glyph texture with its pen at (x, baseline y).
    void DrawLine(const std::string& line, int x, int y) const;
    int MeasureWidth(const std::string& text) const;
    int Ascender() const;
    // The face and renderer, or null when a clean-up of the glyph library freed them after
    // they were made (and the face also when it was unloaded under the object).
    GLYPH_REND* LiveRend() const;
    GLYPH_FACE* LiveFace() const;

    GLYPH_REND* rend = nullptr;
    GLYPH_TEXTURE* texture = nullptr;
    GLYPH_FACE* face = nullptr;
    int italics = 0;
    bool useHinting = true;
    Rgba color;
    std::unique_ptr<Loader> pending;
    // The id of `face` when it was stored: faces are known to the library by address and id.
    int faceId = 0;
    // The glyph library's clean-up count when `face` and `rend` were made.
    uint64_t glyphGeneration = 0;
    // Never reused, so a queued copy can tell its source from a later object at its address.
    uint64_t serial;
};

}  // namespace ol
