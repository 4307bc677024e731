/*
 * Turns a label's text and style into one texture drawn as a single quad, and draws strip-image
 * text cell by cell. A setter that changes a value goes through markDirty() to rebuild(), which
 * takes fonts from FontCache, looks for a finished picture in TextureCache and, on a miss, breaks
 * the lines and renders them. placeText() then sets the text rectangle and content size, so draw()
 * normally has only to submit the quad. AtlasLabel renders no text of its own: setString()
 * computes the size and draw() picks cells from the shared image.
 */
#include "engine/text/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Renderer.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "engine/text/LineBreak.h"

namespace perch {

namespace {

int wrappedAlign(TextHAlign h) {
    switch (h) {
        case TextHAlign::Center:
            return TTF_WRAPPED_ALIGN_CENTER;
        case TextHAlign::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextHAlign::Left:
            break;
    }
    return TTF_WRAPPED_ALIGN_LEFT;
}

SDL_Color sdlColor(const Color4B& c) {
    return {c.r, c.g, c.b, c.a};
}

// The width of one line of text; 0 when it is empty or cannot be measured.
int lineWidth(TTF_Font* font, const std::string& line) {
    int w = 0;
    int h = 0;
    return !line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0 ? w : 0;
}

// Width of the widest line, breaking only at newlines.
int widestLine(TTF_Font* font, const std::string& text) {
    int widest = 0;
    size_t start = 0;
    // The test includes the end of the text, so a last empty line is visited too and measures 0.
    // For "ab\nc" the passes cover 0 to 2 and 3 to 4, then start is 5 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        widest = std::max(widest, lineWidth(font, text.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}

// Fill over outline: the outlined glyphs are the fill's glyphs grown by the outline width on
// every side, so the fill goes in centred.
SDL_Surface* renderText(TTF_Font* font, TTF_Font* outlined, const std::string& text,
                        const Color4B& fill, int outlineWidth, const Color4B& outline, int align) {
    // The alignment is a state of the font object, and fonts are shared between labels, so it is
    // set again before each render.
    TTF_SetFontWrappedAlign(font, align);
    // A wrap width of 0 makes SDL_ttf break at newlines only, which keeps the line breaks chosen
    // by the caller.
    SDL_Surface* fillSurface =
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), sdlColor(fill), 0);
    if (fillSurface == nullptr || outlineWidth <= 0 || outlined == nullptr) {
        return fillSurface;
    }
    TTF_SetFontWrappedAlign(outlined, align);
    SDL_Surface* outlineSurface =
        TTF_RenderUTF8_Blended_Wrapped(outlined, text.c_str(), sdlColor(outline), 0);
    if (outlineSurface == nullptr) {
        return fillSurface;
    }
    // With an outline of 2, a 100x30 fill typically has a 104x34 outline surface, and the fill
    // goes in at (2, 2).
    SDL_Rect dst{(outlineSurface->w - fillSurface->w) / 2, (outlineSurface->h - fillSurface->h) / 2,
                 fillSurface->w, fillSurface->h};
    // Blending lets the outline show through the transparent parts of the fill; a plain copy would
    // overwrite it with empty pixels. The outline surface is then the one returned, and the caller
    // owns it.
    SDL_SetSurfaceBlendMode(fillSurface, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(fillSurface, nullptr, outlineSurface, &dst);
    SDL_FreeSurface(fillSurface);
    return outlineSurface;
}

}  // namespace

// --- Label -----------------------------------------------------------------------------------

std::shared_ptr<Label> Label::create(const std::string& text, const std::string& fontFile,
                                     float fontSize) {
    auto l = std::make_shared<Label>();
    // While building_ is set the setters only raise the dirty flag, so creation renders once
    // instead of after each setter. The explicit rebuild() is needed because a setter given the
    // value already held marks nothing.
    l->building_ = true;
    l->setString(text);  // first, so a log line about the style can name the text
    l->setFontFile(fontFile);
    l->setFontSize(fontSize);
    l->building_ = false;
    l->rebuild();
    return l;
}

Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
}
Label::~Label() = default;

void Label::setString(const std::string& utf8) {
    if (utf8 == text_) {
        return;
    }
    text_ = utf8;
    markDirty();
}

void Label::setFontFile(const std::string& f) {
    if (f == fontFile_) {
        return;
    }
    fontFile_ = f;
    markDirty();
}

void Label::setFontSize(float s) {
    // NaN is tested by name because it compares false with any number and would slip past the
    // limit. It leaves the old size in place, while 600 becomes 512. Sizes below one are stored as
    // given and raised to one point in rebuild().
    if (std::isnan(s) || s > kMaxFontSize) {
        if (!reportedSize_) {
            reportedSize_ = true;
            if (std::isnan(s)) {
                log("label \"%s\": font size is not a number; ignored", text_.c_str());
            } else {
                log("label \"%s\": font size %g is more than a screen shows; capped at %g",
                    text_.c_str(), static_cast<double>(s), static_cast<double>(kMaxFontSize));
            }
        }
        if (std::isnan(s)) {
            return;
        }
        s = kMaxFontSize;
    }
    if (s == fontSize_) {
        return;
    }
    fontSize_ = s;
    markDirty();
}

void Label::setTextColor(const Color4B& c) {
    if (c == textColor_) {
        return;
    }
    textColor_ = c;
    markDirty();
}

void Label::enableOutline(const Color4B& c, int width) {
    if (width > kMaxOutlineWidth) {
        if (!reportedOutline_) {
            reportedOutline_ = true;
            log("label \"%s\": outline width %d is more than a screen shows; capped at %d",
                text_.c_str(), width, kMaxOutlineWidth);
        }
        width = kMaxOutlineWidth;
    }
    // A negative width becomes 0, which means no outline. The comparison comes after the clamping,
    // so asking again for 80, already stored as 64, does not rebuild.
    width = std::max(0, width);
    if (c == outlineColor_ && width == outlineWidth_) {
        return;
    }
    outlineColor_ = c;
    outlineWidth_ = width;
    markDirty();
}

void Label::disableOutline() {
    if (outlineWidth_ == 0) {
        return;
    }
    // Only the width is reset; the outline colour stays readable through its getter.
    outlineWidth_ = 0;
    markDirty();
}

void Label::setAlignment(TextHAlign h, TextVAlign v) {
    if (h == hAlign_ && v == vAlign_) {
        return;
    }
    hAlign_ = h;
    // The vertical alignment is not part of renderKey(), so changing it alone can reuse the kept
    // picture and merely place it anew.
    vAlign_ = v;
    markDirty();
}

void Label::setDimensions(const Size& area) {
    // A negative side becomes 0, which means that this axis follows the text.
    const Size clean{std::max(0.0f, area.width), std::max(0.0f, area.height)};
    if (clean == area_) {
        return;
    }
    area_ = clean;
    markDirty();
}

// Rebuilt at once, so the content size is right as soon as a setter returns (layouts read it).
void Label::markDirty() {
    dirty_ = true;
    if (!building_) {
        rebuild();
    }
}

void Label::rebuild() {
    dirty_ = false;
    // Dropped first, so a missing font, empty text or a failed render leaves no old picture to
    // draw.
    texture_.reset();
    Size textSize;
    TTF_Font* font = nullptr;
    TTF_Font* outlined = nullptr;
    // The font takes whole points: 23.5 rounds to 24, and 0.3 rounds to 0 and is raised to 1.
    const int points = std::max(1, static_cast<int>(std::lround(fontSize_)));
    if (!fontFile_.empty()) {
        font = FontCache::instance().get(fontFile_, points);
        if (font != nullptr && outlineWidth_ > 0) {
            outlined = FontCache::instance().get(fontFile_, points, outlineWidth_);
        }
    }
    if (font != nullptr) {
        if (text_.empty()) {
            // Empty text has no picture but keeps the height of a line, so a layout does not
            // collapse when the text is cleared.
            textSize = {0, static_cast<float>(TTF_FontHeight(font))};
        } else {
            // The picture depends on nothing else, so equal labels share one texture.
            const std::string key = renderKey(points);
            TextureCache& cache = TextureCache::instance();
            // A hit skips rendering and leaves renderCount_ as it was.
            texture_ = cache.findText(key);
            if (!texture_) {
                // Wrap only text that does not fit: SDL_ttf makes a wrapped surface as wide as
                // the wrap width, and a tight one lets short text be aligned in the area like
                // any other.
                // The lines are broken here, by the language's rules (the font library would
                // break anywhere, leaving a "。" alone at a line's start), then drawn as they are.
                std::string lines = text_;
                // In an area 200 wide, text 180 wide is drawn as it is and text 260 wide is
                // broken. The check and breakLines() both measure with lineWidth(), so they agree
                // on what fits.
                if (area_.width > 0 && static_cast<float>(widestLine(font, text_)) > area_.width) {
                    lines = breakLines(text_, area_.width, [font](const std::string& piece) {
                        return static_cast<float>(lineWidth(font, piece));
                    });
                }
                SDL_Surface* s = renderText(font, outlined, lines, textColor_, outlineWidth_,
                                            outlineColor_, wrappedAlign(hAlign_));
                if (s == nullptr) {
                    log("label: cannot render \"%s\" (%s)", text_.c_str(), TTF_GetError());
                } else {
                    ++renderCount_;
                    // The surface passes to the texture here and must not be freed afterwards. The
                    // name given is only the texture's own; the cache finds it by the full style
                    // key.
                    texture_ = TextureCache::fromSurface("label:" + text_, s);
                    // The cache may decline a large picture or drop it later; the label's own
                    // pointer keeps it alive.
                    cache.keepText(key, texture_);
                }
            }
            if (texture_) {
                textSize = {static_cast<float>(texture_->width()),
                            static_cast<float>(texture_->height())};
            }
        }
    }
    // Reached on failure too: the text size is then zero, and the content size is whatever area
    // was set.
    placeText(textSize);
}

// Everything the rendered picture depends on: the resolved font, its size, the text, both
// colours, the outline, the wrapping area's width and the line alignment.
std::string Label::renderKey(int points) const {
    std::string key = FileUtils::instance().fullPathFor(fontFile_);
    char style[96];
    // The width is written in hexadecimal floating point, which is exact, so two nearly equal
    // widths do not share a key. Points stop at 512 and the outline at 64, so the fields fit the
    // buffer with room to spare.
    std::snprintf(style, sizeof style, "|%d|%02x%02x%02x%02x|%d|%02x%02x%02x%02x|%a|%d|", points,
                  textColor_.r, textColor_.g, textColor_.b, textColor_.a, outlineWidth_,
                  outlineColor_.r, outlineColor_.g, outlineColor_.b, outlineColor_.a,
                  static_cast<double>(area_.width), static_cast<int>(hAlign_));
    key += style;
    // The text goes last, so a "|" inside it cannot be taken for one of the style fields.
    key += text_;
    return key;
}

void Label::placeText(const Size& textSize) {
    // Each axis is decided by itself. With an area of 200x0 and text of 120x30 the content is
    // 200x30, and centred text starts at x = 40.
    const Size content{area_.width > 0 ? area_.width : textSize.width,
                       area_.height > 0 ? area_.height : textSize.height};
    float x = 0;
    float y = 0;
    switch (hAlign_) {
        case TextHAlign::Left:
            x = 0;
            break;
        case TextHAlign::Center:
            x = (content.width - textSize.width) * 0.5f;
            break;
        case TextHAlign::Right:
            x = content.width - textSize.width;
            break;
    }
    // Node space has y up: the top of the area is its maximum y.
    switch (vAlign_) {
        case TextVAlign::Top:
            // Text taller than the area gets a negative y: 80 high in an area of 50 gives -30, so
            // its top stays at the area's top and the rest hangs out below.
            y = content.height - textSize.height;
            break;
        case TextVAlign::Center:
            y = (content.height - textSize.height) * 0.5f;
            break;
        case TextVAlign::Bottom:
            y = 0;
            break;
    }
    // Whole points keep the glyphs on the pixel grid at a scale of one.
    textRect_ = Rect(std::round(x), std::round(y), textSize.width, textSize.height);
    setContentSize(content);
}

void Label::draw(Renderer& renderer, const DrawState& state) {
    // Setters rebuild at once, so this serves a label constructed directly and drawn before any
    // setter changed it.
    if (dirty_) {
        rebuild();
    }
    if (!texture_) {
        return;
    }
    renderer.drawQuad(texture_.get(), state, textRect_, Rect(0, 0, 1, 1), BlendMode::Alpha);
}

// --- AtlasLabel ------------------------------------------------------------------------------

std::shared_ptr<AtlasLabel> AtlasLabel::create(const std::string& text,
                                               const std::string& stripImage, int itemWidth,
                                               int itemHeight, char firstChar) {
    auto l = std::make_shared<AtlasLabel>();
    l->image_ = stripImage;
    // A negative cell size becomes 0, for which draw() returns before dividing by it.
    l->itemWidth_ = std::max(0, itemWidth);
    l->itemHeight_ = std::max(0, itemHeight);
    l->firstChar_ = firstChar;
    l->texture_ = TextureCache::instance().get(stripImage);
    // Comes after the cell sizes are stored, because the content size is computed from them. It is
    // set even when the image is missing.
    l->setString(text);
    return l;
}

AtlasLabel::AtlasLabel() {
    setAnchorPoint({0.5f, 0.5f});
}

void AtlasLabel::setString(const std::string& text) {
    text_ = text;
    // The length is counted in bytes, one cell for each, which matches the loop in draw().
    setContentSize({static_cast<float>(itemWidth_) * static_cast<float>(text_.size()),
                    static_cast<float>(itemHeight_)});
}

void AtlasLabel::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_ || itemWidth_ <= 0 || itemHeight_ <= 0) {
        return;
    }
    // Whole cells only: an image 105 wide with cells of 10 has 10 columns, and the last 5 pixels
    // are unused.
    const int columns = texture_->width() / itemWidth_;
    const int rows = texture_->height() / itemHeight_;
    if (columns <= 0 || rows <= 0) {
        return;
    }
    const float tw = static_cast<float>(texture_->width());
    const float th = static_cast<float>(texture_->height());
    const float iw = static_cast<float>(itemWidth_);
    const float ih = static_cast<float>(itemHeight_);
    for (size_t i = 0; i < text_.size(); ++i) {
        // Going through unsigned char keeps bytes above 127 from turning negative. With '0' as the
        // first character, '7' is cell 7; in a strip of 5 columns that is column 2, row 1.
        const int cell =
            static_cast<unsigned char>(text_[i]) - static_cast<unsigned char>(firstChar_);
        if (cell < 0 || cell >= columns * rows) {
            continue;
        }
        const int col = cell % columns;
        const int row = cell / columns;
        // Texture coordinates are fractions of the image: column 2 of 20-pixel cells in an image
        // 100 wide starts at 0.4 and is 0.2 wide.
        const Rect uv(static_cast<float>(col) * iw / tw, static_cast<float>(row) * ih / th, iw / tw,
                      ih / th);
        renderer.drawQuad(texture_.get(), state, Rect(static_cast<float>(i) * iw, 0, iw, ih), uv,
                          BlendMode::Alpha);
    }
}

}  // namespace perch
