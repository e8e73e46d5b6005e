/*
 * Lays out and paints a window from an XML skin. The constructor parses the skin into a
 * TessaryModel, and the public calls then work on that model. Resolve turns names into rectangles:
 * moved places first, then the view's own, then shared rectangles and controls, then the parent
 * layouts; Place applies scale and anchors. Pictures are decoded on first use. Painting composes a
 * view into a pixel buffer that is kept for the next paint, so code that moves something must
 * raise the generation counter. Parents are reached through raw pointers and must stay alive while
 * a child uses them.
 */
#include "Outside/Tessary/Tessary.h"

#include <math.h>
#include <shlwapi.h>
#include <string.h>
#include <wchar.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Outside/Tessary/SkinXml.h"
#include "Outside/Tessary/TessaryPicture.h"

namespace {

// Bit flags, the low four for the horizontal axis and the next four for the vertical one. Both
// edges of an axis together mean stretch, so kLeft | kRight (3) keeps both margins.
enum Anchor : unsigned
{
    kLeft = 1, kRight = 2, kHCenter = 4, kHScale = 8,
    kTop = 16, kBottom = 32, kVCenter = 64, kVScale = 128,
};

// A place in unscaled design units, given by numbers or by the name of another rectangle. When
// both are present the numbers win, since Resolve tests hasGeom first.
struct Elem
{
    std::wstring name;
    int line = 0;
    bool hasGeom = false;
    float x = 0, y = 0, w = 0, h = 0;
    // When this is followed, the named rectangle's own anchor decides the place, and the anchor
    // below has no effect.
    std::wstring rectRef;
    unsigned anchor = kLeft | kTop;
    std::set<int> views; // empty: every view
    // Points into TessaryModel::doc, so an Elem must not outlive the parsed document.
    const SkinXmlNode* node = nullptr;
};

// One picture of the skin with its decoded pixels, which stay null until Pixels first needs them.
struct Picture
{
    std::wstring name;
    std::wstring file;
    int line = 0;
    // Number of equal frames in the file, at least 1 because __ComposeView divides by it. They lie
    // side by side, or one below the other when vertical is set.
    int states = 1;
    bool vertical = false;
    RECT slice = {0, 0, 0, 0};
    // Set before decoding, so a file that fails is neither decoded nor reported again.
    bool tried = false;
    std::shared_ptr<TessaryPixels> pixels;
};

struct ViewImage
{
    std::wstring picture;
    Elem place;
};

struct View
{
    int index = 0;
    std::wstring background;
    bool hasColor = false;
    COLORREF color = 0;
    std::vector<ViewImage> images;
    std::map<std::wstring, Elem> rects; // per-view places of rectangles and controls
};

// A place set at run time through UpdateCtrlPos: a fixed rectangle when absolute is set, else the
// name of a rectangle to follow.
struct Override
{
    bool absolute = false;
    CRect rect;
    std::wstring follow;
};

std::wstring Lower(const std::wstring& s)
{
    std::wstring r = s;
    for (auto& c : r)
        c = towlower(c);
    return r;
}

// Accepts exactly "#RRGGBB" and leaves out untouched on failure, so callers keep their default.
// "#FF8000" reads as 0xFF8000 and becomes RGB(255, 128, 0); the bytes are taken apart because
// COLORREF holds red in its lowest byte.
bool ParseColor(const std::wstring& s, COLORREF& out)
{
    if (s.size() != 7 || s[0] != L'#')
        return false;
    wchar_t* end = nullptr;
    unsigned long v = wcstoul(s.c_str() + 1, &end, 16);
    if (!end || *end)
        return false;
    out = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
}

// The number must reach the end of the text: "12.5" passes, "12px" and "12 " fail. A null s counts
// as failure, so the result of Attr can be passed straight in. wcstod follows the decimal
// separator of the current C locale.
bool ParseFloat(const std::wstring* s, float& out)
{
    if (!s || s->empty())
        return false;
    wchar_t* end = nullptr;
    double v = wcstod(s->c_str(), &end);
    if (!end || *end)
        return false;
    out = (float)v;
    return true;
}

} // namespace

// Everything a layout knows, owned by one CTessary and deleted with it. The parent is only
// borrowed.
struct TessaryModel
{
    std::wstring folder;
    std::wstring path;
    std::wstring file; // the skin file's own name, for the log
    ViewTag* parent = nullptr;
    // Kept after reading because controls hold pointers to its nodes and GetCtrlAttr hands out
    // pointers to its strings.
    std::unique_ptr<SkinXmlNode> doc;
    bool loaded = false;
    float scale = 1.0f; // own "scale" (styles only)
    float width = 0, height = 0;
    bool hasColor = false;
    COLORREF color = RGB(40, 44, 52);
    std::map<std::wstring, Picture> pictures;
    std::map<std::wstring, Elem> rects;
    // In document order; the position here is the index that the GetCtrl calls take, so entries
    // must not be reordered without rebuilding controlIndex.
    std::vector<Elem> controls;
    std::map<std::wstring, size_t> controlIndex;
    std::map<std::wstring, std::wstring> values;
    std::vector<View> views;
    std::map<std::wstring, Override> overrides;
    // Keys already reported by LogOnce. Prefixes such as "pic:" and "ref:" keep equal names from
    // different kinds of problem apart.
    std::set<std::wstring> reported;
    CRect view;
    bool hasView = false;
    bool hasArea = false;
    float area[4] = {0, 0, 0, 0};
    int currentView = 0;
    // Pictures loaded by path through LoadImageW, keyed by full path; the named ones keep their
    // pixels in Picture.
    std::map<std::wstring, std::shared_ptr<TessaryPixels>> fileCache;
    // Counts the changes of places (view, area, moved controls); the view painted last is kept
    // for as long as neither this layout's nor its parents' places change.
    unsigned generation = 0;
    // The last composed view with what it was made for. SDPaintView reuses the pixels only while
    // rect, index and generation all match.
    struct PaintedView
    {
        std::vector<DWORD> pixels;
        CRect rect;
        int index = -1;
        unsigned generation = 0;
    } painted;

    // Adds this layout's counter to those of its parents. Counters only go up, so a step in one
    // cannot be cancelled by another: 2 + 5 becomes 2 + 6, never 7 again until the unsigned sum
    // wraps.
    unsigned ChainGeneration() const
    {
        unsigned g = generation;
        for (ViewTag* p = parent; p && p->pLayout; p = p->pParent)
            g += p->pLayout->m_pModel->generation;
        return g;
    }

    // Both strings are passed to fmt, so messages with a single value end in a second %ls that
    // prints the empty b. A line of 0 means the problem has no place in the file.
    void Log(int line, LPCWSTR fmt, const std::wstring& a, const std::wstring& b = L"")
    {
        wchar_t msg[700];
        _snwprintf(msg, 699, fmt, a.c_str(), b.c_str());
        // _snwprintf writes no terminator when the text fills the limit, so a long message would
        // otherwise run past the buffer.
        msg[699] = 0;
        if (line > 0)
            TessaryLogW(L"Tessary", L"%ls: line %d: %ls", file.c_str(), line, msg);
        else
            TessaryLogW(L"Tessary", L"%ls: %ls", file.c_str(), msg);
    }
    // Reports a problem once per key.
    void LogOnce(const std::wstring& key, int line, LPCWSTR fmt, const std::wstring& a, const std::wstring& b = L"")
    {
        // insert gives second == true only for a key that was not in the set yet.
        if (reported.insert(key).second)
            Log(line, fmt, a, b);
    }

    // Multiplies up the chain, because GetScale of the parent comes back here for the parent's
    // model: a skin at 1 under a style at 1.5 gets 1.5.
    float Scale() const
    {
        return parent && parent->pLayout ? scale * parent->pLayout->GetScale() : scale;
    }

    // Reads what rectangles, controls and images have in common. Problems are logged and the rest
    // is still read, so the caller must check name, hasGeom and rectRef itself.
    void ReadElemGeom(const SkinXmlNode& n, Elem& e)
    {
        e.name = n.Attr(L"name") ? *n.Attr(L"name") : L"";
        e.line = n.line;
        e.node = &n;
        float v[4];
        const wchar_t* keys[4] = {L"x", L"y", L"w", L"h"};
        int got = 0;
        for (int i = 0; i < 4; ++i)
        {
            const std::wstring* s = n.Attr(keys[i]);
            if (s)
            {
                if (ParseFloat(s, v[i]))
                    ++got;
                else
                    Log(n.line, L"%ls: attribute %ls is not a number", e.name, keys[i]);
            }
        }
        // A partial set is dropped as a whole, so hasGeom guarantees that all four numbers were
        // given and valid.
        if (got == 4)
        {
            e.hasGeom = true;
            e.x = v[0];
            e.y = v[1];
            e.w = v[2];
            e.h = v[3];
        }
        else if (got > 0)
            Log(n.line, L"%ls: give all of x, y, w and h%ls", e.name);
        if (const std::wstring* r = n.Attr(L"rect"))
            e.rectRef = *r;
        if (const std::wstring* a = n.Attr(L"anchor"))
        {
            // The axes are collected apart so that each can get its own default below.
            unsigned h = 0, vv = 0;
            // The added space gives the last word a separator too, so find_first_of always finds
            // one and end is never npos.
            std::wstring s = Lower(*a) + L" ";
            size_t pos = 0;
            while (pos < s.size())
            {
                size_t end = s.find_first_of(L" ,|", pos);
                std::wstring word = s.substr(pos, end - pos);
                pos = end + 1;
                if (word.empty()) continue;
                if (word == L"left") h |= kLeft;
                else if (word == L"right") h |= kRight;
                else if (word == L"hcenter") h |= kHCenter;
                else if (word == L"hscale") h |= kHScale;
                else if (word == L"hstretch") h |= kLeft | kRight;
                else if (word == L"top") vv |= kTop;
                else if (word == L"bottom") vv |= kBottom;
                else if (word == L"vcenter") vv |= kVCenter;
                else if (word == L"vscale") vv |= kVScale;
                else if (word == L"vstretch") vv |= kTop | kBottom;
                else if (word == L"center") { h |= kHCenter; vv |= kVCenter; }
                else if (word == L"stretch") { h |= kLeft | kRight; vv |= kTop | kBottom; }
                else if (word == L"scale") { h |= kHScale; vv |= kVScale; }
                else Log(n.line, L"%ls: unknown anchor word '%ls'", e.name, word);
            }
            // An axis without a word falls back to left or top: "bottom" alone gives kLeft |
            // kBottom (33), and "right,vcenter" gives kRight | kVCenter (66).
            e.anchor = (h ? h : kLeft) | (vv ? vv : kTop);
        }
        if (const std::wstring* vs = n.Attr(L"views"))
        {
            const wchar_t* p = vs->c_str();
            while (*p)
            {
                wchar_t* end = nullptr;
                long i = wcstol(p, &end, 10);
                // No number starts here, so step over one character; this skips commas and other
                // separators, and "0, 2" yields {0, 2}. Without the step the loop would never end.
                if (end == p) { ++p; continue; }
                e.views.insert((int)i);
                p = end;
            }
        }
    }

    // Only records the picture; the file is not opened until Pixels is asked for it. A later
    // picture of the same name replaces the earlier one.
    void ReadPicture(const SkinXmlNode& n)
    {
        Picture pic;
        pic.line = n.line;
        const std::wstring* name = n.Attr(L"name");
        const std::wstring* f = n.Attr(L"file");
        if (!name || !f)
        {
            Log(n.line, L"<Picture> needs name and file%ls%ls", L"");
            return;
        }
        pic.name = *name;
        pic.file = *f;
        float v;
        // A missing or bad count, or one below 1, leaves the default of 1. Fractions are cut off,
        // so 2.7 gives 2.
        if (ParseFloat(n.Attr(L"states"), v) && v >= 1)
            pic.states = (int)v;
        if (const std::wstring* o = n.Attr(L"vertical"))
            pic.vertical = *o == L"1" || Lower(*o) == L"true";
        if (const std::wstring* s = n.Attr(L"slice"))
        {
            int a[4] = {0, 0, 0, 0};
            int k = swscanf(s->c_str(), L"%d,%d,%d,%d", &a[0], &a[1], &a[2], &a[3]);
            // One number serves all four sides: "6" gives {6, 6, 6, 6}.
            if (k == 1)
                a[1] = a[2] = a[3] = a[0];
            else if (k != 4)
                Log(n.line, L"%ls: slice must be one number or four (left,top,right,bottom)%ls", pic.name);
            pic.slice = {a[0], a[1], a[2], a[3]};
        }
        pictures[pic.name] = pic;
    }

    // Fills the model from the parsed document. The attributes of the top element come first,
    // because its background goes into the base view that the children may replace.
    void Read()
    {
        const SkinXmlNode& root = *doc;
        float v;
        if (ParseFloat(root.Attr(L"width"), v)) width = v;
        if (ParseFloat(root.Attr(L"height"), v)) height = v;
        if (ParseFloat(root.Attr(L"scale"), v) && v > 0.1f) scale = v;
        if (const std::wstring* c = root.Attr(L"color"))
            hasColor = ParseColor(*c, color);
        // Stands in for view 0 when the skin declares none. It is added after the loop, so the
        // skin's own views come before it.
        View base;
        base.index = 0;
        if (const std::wstring* b = root.Attr(L"background"))
            base.background = *b;
        bool haveView0 = false;
        for (const auto& child : root.children)
        {
            const SkinXmlNode& n = *child;
            std::wstring tag = Lower(n.name);
            if (tag == L"picture")
                ReadPicture(n);
            else if (tag == L"rect")
            {
                Elem e;
                ReadElemGeom(n, e);
                if (e.name.empty())
                    Log(n.line, L"<Rect> without a name%ls%ls", L"");
                else if (!e.hasGeom && e.rectRef.empty())
                    Log(n.line, L"%ls: no place (x, y, w, h or rect)%ls", e.name);
                else
                    rects[e.name] = e;
            }
            else if (tag == L"control")
            {
                Elem e;
                ReadElemGeom(n, e);
                if (e.name.empty())
                    Log(n.line, L"<Control> without a name%ls%ls", L"");
                else
                {
                    if (!e.hasGeom && e.rectRef.empty())
                        Log(n.line, L"%ls: no place (x, y, w, h or rect); it stays hidden%ls", e.name);
                    // Taken before push_back, when size() is the index the new control is about to
                    // get.
                    controlIndex[e.name] = controls.size();
                    controls.push_back(e);
                }
            }
            else if (tag == L"value")
            {
                const std::wstring* name = n.Attr(L"name");
                const std::wstring* val = n.Attr(L"value");
                if (name && val)
                    values[*name] = *val;
                else
                    Log(n.line, L"<Value> needs name and value%ls%ls", L"");
            }
            else if (tag == L"view")
            {
                View vw;
                // A <View> without a usable index counts as view 0.
                if (ParseFloat(n.Attr(L"index"), v)) vw.index = (int)v;
                if (const std::wstring* b = n.Attr(L"background")) vw.background = *b;
                if (const std::wstring* c = n.Attr(L"color")) vw.hasColor = ParseColor(*c, vw.color);
                for (const auto& vc : n.children)
                {
                    std::wstring t = Lower(vc->name);
                    if (t == L"image")
                    {
                        ViewImage im;
                        ReadElemGeom(*vc, im.place);
                        if (const std::wstring* p = vc->Attr(L"picture")) im.picture = *p;
                        // An image must name its picture, but its place is not checked here; one
                        // without a place is skipped when painting.
                        if (im.picture.empty())
                            Log(vc->line, L"<Image> without a picture%ls%ls", L"");
                        else
                            vw.images.push_back(im);
                    }
                    else if (t == L"rect" || t == L"place")
                    {
                        Elem e;
                        ReadElemGeom(*vc, e);
                        if (!e.name.empty())
                            vw.rects[e.name] = e;
                    }
                    else
                        Log(vc->line, L"unknown element <%ls> in <View>%ls", vc->name);
                }
                if (vw.index == 0)
                {
                    // Only view 0 inherits the top element's background. Other views show just
                    // their own, or none.
                    if (vw.background.empty())
                        vw.background = base.background;
                    haveView0 = true;
                }
                views.push_back(vw);
            }
            else
                Log(n.line, L"unknown element <%ls>%ls", n.name);
        }
        if (!haveView0)
            views.push_back(base);
    }

    // Falls back to view 0 when the index is unknown, so a window can ask for a view the skin does
    // not describe. The first of several views with one index wins, and the pointer leads into
    // views, which must not grow while it is held.
    const View* FindView(int index) const
    {
        for (const auto& v : views)
            if (v.index == index)
                return &v;
        for (const auto& v : views)
            if (v.index == 0)
                return &v;
        return views.empty() ? nullptr : &views[0];
    }

    // The layout area: the float area when given, else the view rectangle.
    void Area(float& ax, float& ay, float& aw, float& ah) const
    {
        if (hasArea)
        {
            // The float area is an offset in pixels from the view's corner and is not multiplied
            // by the scale.
            ax = view.left + area[0];
            ay = view.top + area[1];
            aw = area[2];
            ah = area[3];
        }
        else
        {
            float s = const_cast<TessaryModel*>(this)->Scale();
            ax = (float)view.left;
            ay = (float)view.top;
            // Without a view the area has exactly the scaled design size, so Axis finds no
            // difference and every anchor leaves the element where it was designed.
            aw = hasView ? (float)view.Width() : width * s;
            ah = hasView ? (float)view.Height() : height * s;
        }
    }

    // Moves one axis of an element from the design size to the actual size. With pos 10, size 20,
    // design 100 and actual 140, d is 40: lo gives 10 to 30, lo with hi 10 to 70, hi 50 to 70,
    // center 30 to 50, and scaled 14 to 42. The tests are ordered, so scaled beats the edges and
    // an edge beats center.
    static void Axis(float pos, float size, float design, float actual, unsigned lo, unsigned hi, unsigned center,
                     unsigned scaled, unsigned anchor, float& a, float& b)
    {
        a = pos;
        b = pos + size;
        float d = actual - design;
        if (anchor & scaled)
        {
            // A skin without a size has design 0; a factor of 1 avoids the division.
            float k = design > 0 ? actual / design : 1;
            a = pos * k;
            b = (pos + size) * k;
        }
        else if ((anchor & lo) && (anchor & hi))
            b += d;
        else if (anchor & hi)
        {
            a += d;
            b += d;
        }
        else if (anchor & center)
        {
            a += d / 2;
            b += d / 2;
        }
    }

    // Scales the design numbers, applies the anchors on both axes and adds the corner of the area,
    // so the result is in the coordinates of the view rectangle.
    CRect Place(const Elem& e)
    {
        float s = Scale();
        float ax, ay, aw, ah;
        Area(ax, ay, aw, ah);
        float l, r, t, b;
        Axis(e.x * s, e.w * s, width * s, aw, kLeft, kRight, kHCenter, kHScale, e.anchor, l, r);
        Axis(e.y * s, e.h * s, height * s, ah, kTop, kBottom, kVCenter, kVScale, e.anchor, t, b);
        // Rounds the edges, not the size: 10.4 to 20.6 becomes 10 to 21. floorf with 0.5 rounds
        // the same way on both sides of zero, where a plain cast would cut towards it.
        return CRect((int)floorf(ax + l + 0.5f), (int)floorf(ay + t + 0.5f), (int)floorf(ax + r + 0.5f),
                     (int)floorf(ay + b + 0.5f));
    }

    // Looks in this layout only; Resolve climbs to the parents. The view's own entry comes first,
    // then a shared rectangle, then a control, so a rectangle hides a control of the same name.
    const Elem* FindElem(const std::wstring& name, int viewIndex) const
    {
        if (const View* v = FindView(viewIndex))
        {
            auto it = v->rects.find(name);
            // An entry of the view that gives no place is passed over, and the shared one counts.
            if (it != v->rects.end() && (it->second.hasGeom || !it->second.rectRef.empty()))
                return &it->second;
        }
        auto r = rects.find(name);
        if (r != rects.end())
            return &r->second;
        auto c = controlIndex.find(name);
        if (c != controlIndex.end())
            return &controls[c->second];
        return nullptr;
    }

    // The place of a named element; false when it cannot be found.
    bool Resolve(const std::wstring& name, int viewIndex, CRect& out, int depth, int* line = nullptr)
    {
        // References, followed names and steps to a parent all raise depth, so a circle such as a
        // to b to a stops here instead of exhausting the stack.
        if (depth > 8)
        {
            LogOnce(L"loop:" + name, 0, L"%ls: rectangles refer to each other in a loop%ls", name);
            return false;
        }
        auto o = overrides.find(name);
        if (o != overrides.end())
        {
            if (o->second.absolute)
            {
                out = o->second.rect;
                return true;
            }
            // A followed name that has no place, perhaps in another view, falls through to the
            // element's own place.
            if (Resolve(o->second.follow, viewIndex, out, depth + 1))
                return true;
        }
        const Elem* e = FindElem(name, viewIndex);
        if (!e)
        {
            // Shared rectangles of the style above.
            for (ViewTag* p = parent; p && p->pLayout; p = p->pParent)
                if (p->pLayout->m_pModel->FindElem(name, viewIndex))
                    return p->pLayout->m_pModel->Resolve(name, viewIndex, out, depth + 1);
            return false;
        }
        if (line)
            *line = e->line;
        if (e->hasGeom)
        {
            // The numbers end the search; rectRef is only followed by an element without them.
            out = Place(*e);
            return true;
        }
        if (!e->rectRef.empty())
        {
            if (Resolve(e->rectRef, viewIndex, out, depth + 1))
                return true;
            LogOnce(L"ref:" + name, e->line, L"%ls refers to %ls, which the skin does not have", name, e->rectRef);
        }
        return false;
    }

    // A skin's own picture hides one of the same name in a style. owner tells which layout
    // declared it, since the file name is relative to that layout's folder; it is left unset when
    // nothing is found.
    Picture* FindPicture(const std::wstring& name, TessaryModel** owner)
    {
        auto it = pictures.find(name);
        if (it != pictures.end())
        {
            *owner = this;
            return &it->second;
        }
        for (ViewTag* p = parent; p && p->pLayout; p = p->pParent)
        {
            auto& pm = p->pLayout->m_pModel->pictures;
            auto pit = pm.find(name);
            if (pit != pm.end())
            {
                *owner = p->pLayout->m_pModel;
                return &pit->second;
            }
        }
        return nullptr;
    }

    // A path with a drive letter or a leading double backslash is used as it is. Anything else is
    // joined to the folder with one separator: "skins" and "a.png" give "skins\a.png".
    std::wstring FullPath(const std::wstring& rel) const
    {
        if (rel.size() > 1 && (rel[1] == L':' || (rel[0] == L'\\' && rel[1] == L'\\')))
            return rel;
        std::wstring p = folder;
        if (!p.empty() && p.back() != L'\\' && p.back() != L'/')
            p += L'\\';
        return p + rel;
    }

    // The pixels are kept in the declaring model's Picture, so layouts under one style share a
    // single decode. quiet silences only an unknown name; a bad file is still logged once. infoOut
    // is set as soon as the name is found, even if null is returned for the pixels.
    std::shared_ptr<TessaryPixels> Pixels(const std::wstring& name, Picture** infoOut = nullptr, bool quiet = false)
    {
        TessaryModel* owner = nullptr;
        Picture* pic = FindPicture(name, &owner);
        if (!pic)
        {
            if (!quiet)
                LogOnce(L"pic:" + name, 0, L"no picture %ls in the skin or its style%ls", name);
            return nullptr;
        }
        if (infoOut)
            *infoOut = pic;
        if (!pic->tried)
        {
            pic->tried = true;
            std::wstring full = owner->FullPath(pic->file);
            pic->pixels = DecodePictureFile(full.c_str());
            if (!pic->pixels)
                owner->Log(pic->line, L"picture %ls: file '%ls' is missing or not a picture", name, full);
        }
        return pic->pixels;
    }
};

// A skin that fails to load still gives a usable object: the failure is logged and IsLoaded
// returns FALSE. view may be null, and a null rectangle counts as none.
CTessary::CTessary(LPCWSTR folder, LPCWSTR xmlPath, ViewTag* parent, CRect* view) : m_pModel(new TessaryModel)
{
    m_viewTag.pLayout = this;
    m_viewTag.pParent = parent;
    TessaryModel& m = *m_pModel;
    m.folder = folder ? folder : L"";
    m.path = xmlPath ? xmlPath : L"";
    m.parent = parent;
    const wchar_t* name = m.path.c_str();
    // Leaves name just after the last slash of either kind, so the log shows the bare file name.
    for (const wchar_t* p = name; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    m.file = *name ? name : L"(no skin file)";
    std::wstring error;
    m.doc = LoadSkinXmlFile(m.path.c_str(), error);
    if (!m.doc)
    {
        TessaryLogW(L"Tessary", L"%ls: cannot load the skin (%ls): %ls", m.file.c_str(), m.path.c_str(),
                    error.c_str());
        // An empty view 0, so that FindView has something to return and painting yields the plain
        // fill colour.
        m.views.push_back(View());
    }
    else
    {
        m.loaded = true;
        m.Read();
        if (m.width <= 0 || m.height <= 0)
        {
            // A top-level style may leave out its size, so this is reported only for a layout that
            // has a parent.
            if (parent)
                m.Log(m.doc->line, L"the top element gives no width and height%ls%ls", L"");
        }
    }
    if (view && !view->IsRectNull())
    {
        m.view = *view;
        m.hasView = true;
    }
}

CTessary::~CTessary()
{
    delete m_pModel;
}

ViewTag* CTessary::GetViewTag()
{
    return &m_viewTag;
}

long CTessary::GetViewRect(CRect& out)
{
    TessaryModel& m = *m_pModel;
    float s = m.Scale();
    if (m.width > 0 && m.height > 0)
    {
        out.SetRect(0, 0, (int)floorf(m.width * s + 0.5f), (int)floorf(m.height * s + 0.5f));
        return S_OK;
    }
    // A skin without a size (or one that did not load): the window keeps a
    // usable size, its view rectangle or a small default.
    if (m.hasView && m.view.Width() > 0 && m.view.Height() > 0)
        out.SetRect(0, 0, m.view.Width(), m.view.Height());
    else
        out.SetRect(0, 0, 320, 240);
    return S_FALSE;
}

// Sets the view rectangle and the float area that anchors work against. A null view keeps the
// former one, but the area is dropped unless all four pointers are given.
long CTessary::RefreshLayout(CRect* view, float* x, float* y, float* w, float* h, BOOL)
{
    TessaryModel& m = *m_pModel;
    // The old state is kept for comparison, so a call that changes nothing does not force the view
    // to be composed again.
    const CRect oldView = m.view;
    const bool oldHasView = m.hasView, oldHasArea = m.hasArea;
    const float oldArea[4] = {m.area[0], m.area[1], m.area[2], m.area[3]};
    if (view)
    {
        m.view = *view;
        m.hasView = true;
    }
    m.hasArea = x && y && w && h;
    if (m.hasArea)
    {
        m.area[0] = *x;
        m.area[1] = *y;
        m.area[2] = *w;
        m.area[3] = *h;
    }
    if (m.view != oldView || m.hasView != oldHasView || m.hasArea != oldHasArea ||
        (m.hasArea && memcmp(m.area, oldArea, sizeof(oldArea)) != 0))
        ++m.generation;
    return S_OK;
}

// Paints to dc, to a new bitmap, or to both, as given. moved becomes 1 when the view rectangle or
// the view index differs from before, which tells the caller that places may have changed. nView
// also becomes the view that GetRectTag and UpdateCtrlPos look names up in.
long CTessary::SDPaintView(CDC* dc, CRect* view, int nView, HBITMAP* bitmap, int* moved, int)
{
    TessaryModel& m = *m_pModel;
    if (moved)
        *moved = 0;
    CRect rc = view ? *view : m.view;
    if (view && (!m.hasView || m.view != *view))
    {
        m.view = *view;
        m.hasView = true;
        if (moved)
            *moved = 1;
    }
    if (m.currentView != nView)
    {
        m.currentView = nView;
        if (moved)
            *moved = 1;
    }
    int cw = rc.Width(), ch = rc.Height();
    // There are no pixels to compose, but the new view and index are already stored above.
    if (cw <= 0 || ch <= 0)
    {
        if (bitmap)
            *bitmap = NULL;
        return S_FALSE;
    }
    TessaryModel::PaintedView& painted = m.painted;
    const unsigned generation = m.ChainGeneration();
    // The first paint finds pixels empty. The key is written only after composing, from the same
    // values that are compared here.
    if (painted.pixels.empty() || painted.rect != rc || painted.index != nView || painted.generation != generation)
    {
        painted.pixels.assign((size_t)cw * ch, 0);
        __ComposeView(painted.pixels.data(), rc, nView);
        painted.rect = rc;
        painted.index = nView;
        painted.generation = generation;
    }
    const std::vector<DWORD>& canvas = painted.pixels;
    if (dc && dc->GetSafeHdc())
    {
        BITMAPINFO bi = TopDownInfo32(cw, ch);
        ::SetDIBitsToDevice(dc->GetSafeHdc(), rc.left, rc.top, cw, ch, 0, 0, 0, ch, canvas.data(), &bi,
                            DIB_RGB_COLORS);
    }
    if (bitmap)
        *bitmap = CreateBitmapFromPixels(canvas.data(), cw, ch);
    return S_OK;
}

// canvas must hold width times height of rc. Layers go down in order: fill colour, background,
// then the images as listed, so later ones cover earlier ones.
void CTessary::__ComposeView(DWORD* canvas, const CRect& rc, int nView)
{
    TessaryModel& m = *m_pModel;
    const int cw = rc.Width(), ch = rc.Height();
    const View* v = m.FindView(nView);
    COLORREF fill = m.color;
    bool hasFill = m.hasColor;
    // The view's colour beats the skin's, which beats that of the nearest style with one; if none
    // has any, the model's default stays.
    if (v && v->hasColor)
    {
        fill = v->color;
        hasFill = true;
    }
    if (!hasFill)
    {
        // The style's colour, else a neutral dark grey.
        for (ViewTag* p = m.parent; p && p->pLayout; p = p->pParent)
            if (p->pLayout->m_pModel->hasColor)
            {
                fill = p->pLayout->m_pModel->color;
                break;
            }
    }
    RECT all = {0, 0, cw, ch};
    FillCanvas(canvas, cw, ch, all, fill);
    if (v)
    {
        if (!v->background.empty())
        {
            Picture* info = nullptr;
            if (auto px = m.Pixels(v->background, &info))
            {
                // The background uses the whole picture, whatever its number of states, and covers
                // the whole canvas.
                RECT src = {0, 0, px->width, px->height};
                DrawPictureSliced(canvas, cw, ch, all, *px, src, info->slice);
            }
        }
        for (const auto& im : v->images)
        {
            Picture* info = nullptr;
            auto px = m.Pixels(im.picture, &info);
            if (!px)
                continue;
            // Only the first frame is drawn: 120 pixels wide with 4 states side by side gives a
            // source 30 wide.
            int sw = info->vertical ? px->width : px->width / info->states;
            int sh = info->vertical ? px->height / info->states : px->height;
            CRect place;
            if (im.place.hasGeom || !im.place.rectRef.empty())
            {
                // Numbers on the image are placed directly. Only a named rectangle goes through
                // Resolve, and so follows UpdateCtrlPos.
                if (im.place.hasGeom)
                    place = m.Place(im.place);
                else if (!m.Resolve(im.place.rectRef, nView, place, 0))
                {
                    m.LogOnce(L"img:" + im.place.rectRef, im.place.line,
                              L"image %ls: no rectangle %ls in the skin", im.picture, im.place.rectRef);
                    continue;
                }
            }
            else
                continue;
            // Places are in view coordinates while the canvas begins at rc's corner: with rc.left
            // 50, a place at 60 is drawn in column 10.
            RECT dst = {place.left - rc.left, place.top - rc.top, place.right - rc.left, place.bottom - rc.top};
            RECT src = {0, 0, sw, sh};
            DrawPictureSliced(canvas, cw, ch, dst, *px, src, info->slice);
        }
    }
}

// Looks in the view painted last, or view 0 before the first paint. out is written only on
// success.
long CTessary::GetRectTag(LPCWSTR tag, CRect& out)
{
    if (!tag)
        return E_INVALIDARG;
    CRect r;
    if (!m_pModel->Resolve(tag, m_pModel->currentView, r, 0))
    {
        m_pModel->LogOnce(std::wstring(L"rect:") + tag, 0, L"no rectangle %ls in the skin%ls", tag);
        return E_FAIL;
    }
    out = r;
    return S_OK;
}

// Takes the whole picture with all its states; GetPictureInfo tells how to divide it.
long CTessary::LoadImageTag(LPCWSTR tag, HBITMAP& out)
{
    if (!tag)
        return E_INVALIDARG;
    auto px = m_pModel->Pixels(tag);
    if (!px)
        return E_FAIL;
    out = CreateBitmapFromPixels(px->straight.data(), px->width, px->height);
    return out ? S_OK : E_OUTOFMEMORY;
}

// A relative path starts at this layout's own folder, not at a style's.
long CTessary::LoadImageW(LPCWSTR path, HBITMAP& out, int)
{
    if (!path || !path[0])
        return E_INVALIDARG;
    std::wstring full = m_pModel->FullPath(path);
    auto& cache = m_pModel->fileCache;
    auto it = cache.find(full);
    std::shared_ptr<TessaryPixels> px;
    if (it != cache.end())
        px = it->second;
    else
    {
        px = DecodePictureFile(full.c_str());
        if (!px)
        {
            m_pModel->LogOnce(L"file:" + full, 0, L"picture file '%ls' is missing or not a picture%ls", full);
            // Failures are not cached, so a file that appears later is found by the next call,
            // though the problem is logged just once.
            return E_FAIL;
        }
        cache[full] = px;
    }
    out = CreateBitmapFromPixels(px->straight.data(), px->width, px->height);
    return out ? S_OK : E_OUTOFMEMORY;
}

// Fixes the place of a name in pixels for every view, without scale or anchors. The name is not
// checked against the skin, and a later call for it replaces this one.
long CTessary::UpdateCtrlPos(LPCWSTR control, CRect* rect)
{
    if (!control || !rect)
        return E_INVALIDARG;
    Override o;
    o.absolute = true;
    o.rect = *rect;
    m_pModel->overrides[control] = o;
    // Images may refer to the moved name, so the kept view has to be composed again.
    ++m_pModel->generation;
    return S_OK;
}

// Stores the name and not the rectangle found, so the control keeps following when the view, the
// area or the target changes. The target must resolve in the current view, else the former place
// stays.
long CTessary::UpdateCtrlPos(LPCWSTR control, LPCWSTR rectTag)
{
    if (!control || !rectTag)
        return E_INVALIDARG;
    CRect probe;
    if (!m_pModel->Resolve(rectTag, m_pModel->currentView, probe, 0))
    {
        m_pModel->LogOnce(std::wstring(L"move:") + rectTag, 0, L"%ls cannot move to %ls: no such rectangle",
                          control, rectTag);
        return E_FAIL;
    }
    Override o;
    o.follow = rectTag;
    m_pModel->overrides[control] = o;
    ++m_pModel->generation;
    return S_OK;
}

int CTessary::GetCtrlCount() const
{
    return (int)m_pModel->controls.size();
}

// The text belongs to the model and is valid as long as the layout.
LPCWSTR CTessary::GetCtrlName(int index) const
{
    if (index < 0 || index >= GetCtrlCount())
        return nullptr;
    return m_pModel->controls[index].name.c_str();
}

// Reads from the parsed document, so attributes this code gives no meaning to can be asked for as
// well.
LPCWSTR CTessary::GetCtrlAttr(int index, LPCWSTR name) const
{
    if (index < 0 || index >= GetCtrlCount() || !name)
        return nullptr;
    const std::wstring* v = m_pModel->controls[index].node->Attr(name);
    return v ? v->c_str() : nullptr;
}

// The list of views is tested before the overrides, so a moved control still stays off views it
// does not name. Resolving by name is what lets UpdateCtrlPos take effect; a control without a
// place gives FALSE until it is moved.
BOOL CTessary::GetCtrlRect(int index, int nView, CRect& out)
{
    if (index < 0 || index >= GetCtrlCount())
        return FALSE;
    const Elem& e = m_pModel->controls[index];
    if (!e.views.empty() && !e.views.count(nView))
        return FALSE;
    return m_pModel->Resolve(e.name, nView, out, 0);
}

// The skin's own value hides a style's, and nearer styles hide farther ones. Names are
// case-sensitive.
LPCWSTR CTessary::GetValue(LPCWSTR name) const
{
    if (!name)
        return nullptr;
    auto it = m_pModel->values.find(name);
    if (it != m_pModel->values.end())
        return it->second.c_str();
    for (ViewTag* p = m_pModel->parent; p && p->pLayout; p = p->pParent)
    {
        auto& vals = p->pLayout->m_pModel->values;
        auto pit = vals.find(name);
        if (pit != vals.end())
            return pit->second.c_str();
    }
    return nullptr;
}

// Asks quietly, so callers can test whether a picture exists without filling the log. Width and
// height are those of the whole file, not of one state.
BOOL CTessary::GetPictureInfo(LPCWSTR tag, TessaryPictureInfo* info)
{
    if (!tag || !info)
        return FALSE;
    Picture* pic = nullptr;
    auto px = m_pModel->Pixels(tag, &pic, true);
    if (!px || !pic)
        return FALSE;
    info->nStates = pic->states;
    info->bVertical = pic->vertical;
    info->rcSlice = pic->slice;
    info->nWidth = px->width;
    info->nHeight = px->height;
    return TRUE;
}

float CTessary::GetScale() const
{
    return m_pModel->Scale();
}

BOOL CTessary::IsLoaded() const
{
    return m_pModel->loaded;
}

LPCWSTR CTessary::GetSkinPath() const
{
    return m_pModel->path.c_str();
}

LPCWSTR CTessary::GetFolder() const
{
    return m_pModel->folder.c_str();
}

int CTessary::GetCurrentView() const
{
    return m_pModel->currentView;
}
