/*
 * Turns a GDI+ bitmap into an 8-bit indexed copy by median cut. A first pass over the locked
 * 32-bit pixels fills a histogram with pixel counts and channel sums, and the box spanning it is
 * split again and again until there are 256 boxes or none can be split. Each box's mean becomes a
 * palette entry, and each colour bin in use is tied to its nearest entry through a lookup table.
 * The second pass reads the same pixels, so the source stays locked until the indices are written.
 */
#include "Veilcast/PaletteQuantizer.h"

#include <limits.h>
#include <new>
#include <string.h>
#include <vector>

namespace {

const int kBins = 32 * 32 * 32;

// Keeps the top five bits of each channel: (255, 128, 7) gives 31, 16, 0 and so bin 31744 + 512 =
// 32256. Histogram::At and the palette loop build the same index from values already cut to five
// bits.
inline int BinOf(int r, int g, int b)
{
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

struct Box
{
    int lo[3];
    int hi[3];   // inclusive, in 5-bit units
    // Pixels in the box, not bins; valid once Fit has run.
    unsigned long long count;
};

struct Histogram
{
    std::vector<unsigned> count;
    // Full 8-bit channel values summed per bin in the order red, green, blue, so means keep the
    // three bits that binning drops.
    std::vector<unsigned long long> sum[3];

    unsigned At(int r, int g, int b) const { return count[(r << 10) | (g << 5) | b]; }
};

// Shrinks the box to the bins it holds and counts them.
void Fit(const Histogram& h, Box* box)
{
    // Bounds start inverted, so that the first occupied bin sets both ends.
    int lo[3] = { 31, 31, 31 };
    int hi[3] = { 0, 0, 0 };
    box->count = 0;
    for (int r = box->lo[0]; r <= box->hi[0]; ++r)
        for (int g = box->lo[1]; g <= box->hi[1]; ++g)
            for (int b = box->lo[2]; b <= box->hi[2]; ++b) {
                unsigned c = h.At(r, g, b);
                if (c == 0)
                    continue;
                box->count += c;
                int v[3] = { r, g, b };
                for (int a = 0; a < 3; ++a) {
                    if (v[a] < lo[a])
                        lo[a] = v[a];
                    if (v[a] > hi[a])
                        hi[a] = v[a];
                }
            }
    // An empty box keeps its old bounds, as lo and hi are still inverted here.
    if (box->count == 0)
        return;
    for (int a = 0; a < 3; ++a) {
        box->lo[a] = lo[a];
        box->hi[a] = hi[a];
    }
}

int LongestAxis(const Box& box, int* length)
{
    int axis = 0;
    *length = 0;
    for (int a = 0; a < 3; ++a) {
        int l = box.hi[a] - box.lo[a] + 1;
        if (l > *length) {
            *length = l;
            axis = a;
        }
    }
    return axis;
}

// Splits box at the median of its longest axis; false when it is a single bin.
bool Split(const Histogram& h, Box* box, Box* other)
{
    int length = 0;
    int axis = LongestAxis(*box, &length);
    if (length < 2)
        return false;
    std::vector<unsigned long long> slice(static_cast<size_t>(length), 0);
    for (int r = box->lo[0]; r <= box->hi[0]; ++r)
        for (int g = box->lo[1]; g <= box->hi[1]; ++g)
            for (int b = box->lo[2]; b <= box->hi[2]; ++b) {
                int v[3] = { r, g, b };
                slice[static_cast<size_t>(v[axis] - box->lo[axis])] += h.At(r, g, b);
            }
    unsigned long long half = box->count / 2;
    unsigned long long running = 0;
    int cut = 0;   // last slice of the lower box
    // Stopping at length - 2 leaves at least one slice for the upper box. Slices 5, 1, 2 have half
    // 4 and cut at 0; slices 1, 1, 8 have half 5, never reach it and end with cut 1. A fitted box
    // has pixels in its first and last slice, so both parts get some.
    for (int i = 0; i < length - 1; ++i) {
        running += slice[static_cast<size_t>(i)];
        cut = i;
        if (running >= half)
            break;
    }
    *other = *box;
    box->hi[axis] = box->lo[axis] + cut;
    other->lo[axis] = box->lo[axis] + cut + 1;
    // A cut along one axis can leave empty margins on the other two, so both parts are fitted
    // again before their lengths are compared.
    Fit(h, box);
    Fit(h, other);
    return true;
}

}  // namespace

Gdiplus::Bitmap* MakeIndexedCopy(Gdiplus::Bitmap* source)
{
    if (source == NULL)
        return NULL;
    const int width = static_cast<int>(source->GetWidth());
    const int height = static_cast<int>(source->GetHeight());
    if (width <= 0 || height <= 0)
        return NULL;
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData in;
    // GDI+ hands over B, G, R, A bytes in this format; the alpha is not used below.
    if (source->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &in) != Gdiplus::Ok)
        return NULL;

    Histogram h;
    std::vector<BYTE> lookup;
    try {
        h.count.assign(kBins, 0);
        for (auto& s : h.sum)
            s.assign(kBins, 0);
        lookup.assign(kBins, 0);
    } catch (...) {
        source->UnlockBits(&in);
        return NULL;
    }
    for (int y = 0; y < height; ++y) {
        // Stride can be negative for a bottom-up bitmap, hence the signed offset.
        const BYTE* p = static_cast<const BYTE*>(in.Scan0) + static_cast<INT_PTR>(y) * in.Stride;
        for (int x = 0; x < width; ++x, p += 4) {
            int bin = BinOf(p[2], p[1], p[0]);
            ++h.count[bin];
            h.sum[0][bin] += p[2];
            h.sum[1][bin] += p[1];
            h.sum[2][bin] += p[0];
        }
    }

    std::vector<Box> boxes;
    boxes.reserve(256);
    Box all = { { 0, 0, 0 }, { 31, 31, 31 }, 0 };
    Fit(h, &all);
    boxes.push_back(all);
    while (boxes.size() < 256) {
        // The box whose split helps most: many pixels over a long extent.
        size_t best = boxes.size();
        unsigned long long bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int length = 0;
            LongestAxis(boxes[i], &length);
            // 1000 pixels over 4 bins score 4000 and go before 1500 over 2 with 3000. A single bin
            // scores 0, so best stays at boxes.size() when nothing can be split, as with a picture
            // of few colours.
            unsigned long long score = length > 1 ? boxes[i].count * static_cast<unsigned long long>(length) : 0;
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (best == boxes.size())
            break;
        Box other;
        if (!Split(h, &boxes[best], &other))
            break;
        if (other.count > 0)
            boxes.push_back(other);
    }

    // Palette: each box's mean colour; every bin of a box maps to it.
    const size_t paletteBytes = sizeof(Gdiplus::ColorPalette) + 255 * sizeof(Gdiplus::ARGB);
    std::vector<BYTE> paletteBuffer(paletteBytes, 0);
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBuffer.data());
    palette->Flags = 0;
    palette->Count = 256;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        unsigned long long s[3] = { 0, 0, 0 };
        unsigned long long n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    int bin = (r << 10) | (g << 5) | b;
                    n += h.count[bin];
                    for (int a = 0; a < 3; ++a)
                        s[a] += h.sum[a][bin];
                    lookup[bin] = static_cast<BYTE>(i);
                }
        BYTE c[3] = { 0, 0, 0 };
        // Adding n / 2 rounds to nearest: a sum of 301 over 2 pixels gives 302 / 2 = 151.
        for (int a = 0; a < 3; ++a)
            c[a] = n > 0 ? static_cast<BYTE>((s[a] + n / 2) / n) : 0;
        palette->Entries[i] = 0xFF000000u | (static_cast<Gdiplus::ARGB>(c[0]) << 16)
                              | (static_cast<Gdiplus::ARGB>(c[1]) << 8) | c[2];
    }
    // Spare entries become opaque black; the search below stops at boxes.size(), so no pixel
    // refers to them.
    for (size_t i = boxes.size(); i < 256; ++i)
        palette->Entries[i] = 0xFF000000u;
    // Each colour in use takes the nearest palette entry, which is not always its own box's.
    for (int bin = 0; bin < kBins; ++bin) {
        unsigned n = h.count[bin];
        if (n == 0)
            continue;
        int c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = static_cast<int>((h.sum[a][bin] + n / 2) / n);
        int best = lookup[bin];
        // The largest distance is 3 * 255 * 255 = 195075, so entry 0 always replaces the starting
        // value, and ties keep the lower index.
        int bestDistance = INT_MAX;
        for (size_t i = 0; i < boxes.size(); ++i) {
            Gdiplus::ARGB e = palette->Entries[i];
            int dr = c[0] - static_cast<int>((e >> 16) & 0xFF);
            int dg = c[1] - static_cast<int>((e >> 8) & 0xFF);
            int db = c[2] - static_cast<int>(e & 0xFF);
            int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        lookup[bin] = static_cast<BYTE>(best);
    }

    Gdiplus::Bitmap* indexed = new Gdiplus::Bitmap(width, height, PixelFormat8bppIndexed);
    Gdiplus::BitmapData out;
    // Order matters: each step needs the one before it, and only a locked target may be written
    // and unlocked.
    bool ok = indexed != NULL && indexed->GetLastStatus() == Gdiplus::Ok && indexed->SetPalette(palette) == Gdiplus::Ok
              && indexed->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &out) == Gdiplus::Ok;
    if (ok) {
        for (int y = 0; y < height; ++y) {
            const BYTE* p = static_cast<const BYTE*>(in.Scan0) + static_cast<INT_PTR>(y) * in.Stride;
            BYTE* q = static_cast<BYTE*>(out.Scan0) + static_cast<INT_PTR>(y) * out.Stride;
            for (int x = 0; x < width; ++x, p += 4)
                q[x] = lookup[static_cast<size_t>(BinOf(p[2], p[1], p[0]))];
        }
        indexed->UnlockBits(&out);
    }
    source->UnlockBits(&in);
    if (!ok) {
        delete indexed;
        return NULL;
    }
    return indexed;
}
