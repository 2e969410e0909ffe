// Two-dimensional discrete Fourier transform between pictures.
//
// The transform is unitary (1 / sqrt(width * height) each way). Results are 8-bit grey pictures
// for viewing; their exact values ride along (m_exact_values) and are used again wherever a pixel
// still shows its value, so forward and inverse give the picture back even though 8 bits cannot
// hold a spectrum, and a spectrum edited by hand is read from its pixels where it was changed.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include <kissfft/kissfft.hh>

#include "kit/op_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

using Complex = std::complex<double>;

// Plain product: the standard one checks for infinities at great cost, and there are none here.
inline Complex Times(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

bool IsPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Lengths made of the factors 2, 3 and 5 only: the mixed-radix transform has fast butterflies for
// exactly these, and never falls back to its generic one (which shares a scratch buffer and so
// could not serve several threads at once).
bool HasOnlySmallFactors(size_t n) {
    if (n == 0) return false;
    for (const size_t factor : {2, 3, 5})
        while (n % factor == 0) n /= factor;
    return n == 1;
}

size_t SmallFactorLengthAtLeast(size_t n) {
    while (!HasOnlySmallFactors(n)) ++n;
    return n;
}

// Forward transform (kernel e^(-2 pi i jk / n)) of one length, unscaled: mixed radix for lengths of
// small factors, otherwise a chirp convolution done with such a length, so any length is exact.
class CFourier1D {
public:
    explicit CFourier1D(size_t n)
        : m_n(n),
          m_size(HasOnlySmallFactors(n) || n <= 1 ? n : SmallFactorLengthAtLeast(2 * n - 1)),
          m_plan(std::max<size_t>(m_size, 2), false) {
        if (m_size == m_n) return;
        // w_k = e^(-i pi k^2 / n); k^2 is reduced modulo 2n to keep the angle exact.
        m_chirp.resize(m_n);
        for (size_t k = 0; k < m_n; ++k) {
            const uint64_t k2 = (uint64_t{k} * k) % (2 * uint64_t{m_n});
            m_chirp[k] = std::polar(1.0, -std::numbers::pi * double(k2) / double(m_n));
        }
        std::vector<Complex> filter(m_size);
        for (size_t k = 0; k < m_n; ++k) {
            filter[k] = std::conj(m_chirp[k]);
            if (k) filter[m_size - k] = filter[k];
        }
        m_filter.resize(m_size);
        m_plan.transform(filter.data(), m_filter.data());
    }

    size_t ScratchSize() const { return m_size == m_n ? m_n : 2 * m_size; }

    // In place; inverse uses e^(+2 pi i jk / n), still unscaled.
    void Transform(Complex* data, bool inverse, std::vector<Complex>& scratch) const {
        if (m_n <= 1) return;
        if (inverse)
            for (size_t k = 0; k < m_n; ++k) data[k] = std::conj(data[k]);
        if (m_size == m_n) {
            m_plan.transform(data, scratch.data());
            std::copy_n(scratch.data(), m_n, data);
        } else {
            Complex* const a = scratch.data();
            Complex* const b = a + m_size;
            for (size_t k = 0; k < m_n; ++k) a[k] = Times(data[k], m_chirp[k]);
            std::fill(a + m_n, a + m_size, Complex{});
            m_plan.transform(a, b);
            // The convolution's inverse transform as the conjugate of a forward one.
            for (size_t k = 0; k < m_size; ++k) b[k] = std::conj(Times(b[k], m_filter[k]));
            m_plan.transform(b, a);
            const double scale = 1.0 / double(m_size);
            for (size_t k = 0; k < m_n; ++k) data[k] = Times(std::conj(a[k]), m_chirp[k]) * scale;
        }
        if (inverse)
            for (size_t k = 0; k < m_n; ++k) data[k] = std::conj(data[k]);
    }

private:
    size_t m_n;
    size_t m_size;
    kissfft<double> m_plan;
    std::vector<Complex> m_chirp;
    std::vector<Complex> m_filter;  // transform of the conjugate chirp, wrapped around
};

// How a picture of one domain shows its values in 8 bits.
// Frequencies: 128 is zero and the steps away from it a signed logarithmic scale up to the
// largest value a picture's spectrum can have. Pictures: the value itself, clamped.
class CByteScale {
public:
    CByteScale(bool frequency, size_t pixels)
        : m_frequency(frequency), m_log_range(std::log1p(255.0 * std::sqrt(double(pixels)))) {
        for (int k = 0; k < kSteps; ++k) m_step_ends[size_t(k)] = StepValue(k + 0.5);
        m_step_ends[kSteps] = std::numeric_limits<double>::infinity();
    }

    uint8_t Encode(double v) const {
        if (!m_frequency) return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
        // The number of step ends at or below |v|, by a binary search without branches.
        const double a = std::fabs(v);
        size_t step = 0;
        for (size_t half = m_step_ends.size() / 2; half > 0; half /= 2)
            step = m_step_ends[step + half - 1] <= a ? step + half : step;
        return static_cast<uint8_t>(v < 0 ? 128 - step : 128 + step);
    }
    double Decode(uint8_t b) const {
        if (!m_frequency) return b;
        const double magnitude = StepValue(std::abs(int(b) - 128));
        return b < 128 ? -magnitude : magnitude;
    }

private:
    static constexpr int kSteps = 127;
    double StepValue(double step) const { return std::expm1(step * m_log_range / kSteps); }

    bool m_frequency;
    double m_log_range;
    std::array<double, kSteps + 1> m_step_ends{};  // where each step gives way to the next
};

// Where the values of a picture's pixels sit in the transform's data: frequency pictures show
// zero frequency at their centre pixel (width / 2, height / 2).
class CPlaneLayout {
public:
    CPlaneLayout(uint32_t width, uint32_t height, bool centred)
        : m_width(width), m_columns(Positions(width, centred)), m_rows(Positions(height, centred)) {}

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return uint32_t(m_rows.size()); }
    size_t PixelOf(uint32_t x, uint32_t y) const { return size_t{m_rows[y]} * m_width + m_columns[x]; }

private:
    static std::vector<uint32_t> Positions(uint32_t n, bool centred) {
        std::vector<uint32_t> positions(n);
        for (uint32_t k = 0; k < n; ++k) positions[k] = centred ? (k + (n + 1) / 2) % n : k;
        return positions;
    }

    uint32_t m_width;
    std::vector<uint32_t> m_columns;
    std::vector<uint32_t> m_rows;
};

// Reads a picture's values into one part (real or imaginary) of the data, taking its exact values
// (when it has them) wherever they still give the pixel.
void ReadPart(const CPicture& picture, const std::vector<float>* exact, const CPlaneLayout& layout,
              const CByteScale& scale, bool imaginary, std::vector<Complex>& data) {
    const uint32_t width = layout.Width();
    if (exact && exact->size() != size_t{width} * layout.Height()) exact = nullptr;
    CRowReader reader(picture);
    std::vector<uint8_t> grey(width);
    for (uint32_t y = 0; y < layout.Height(); ++y) {
        reader.ReadGrey(y, grey.data());
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t{y} * width + x;
            double v = scale.Decode(grey[x]);
            if (exact && scale.Encode((*exact)[at]) == grey[x]) v = (*exact)[at];
            Complex& target = data[layout.PixelOf(x, y)];
            if (imaginary) target.imag(v);
            else target.real(v);
        }
    }
}

// Transforms width x height values in place, rows then columns, scaled to keep the transform
// unitary. Progress climbs from 10 to 90; false when cancelled.
bool Transform2D(std::vector<Complex>& data, uint32_t width, uint32_t height, bool inverse, CPicture& progress) {
    const CFourier1D rows(width), columns(height);
    const bool done = ParallelRows(height,
                                   [&](uint32_t begin, uint32_t end) {
                                       std::vector<Complex> scratch(rows.ScratchSize());
                                       for (uint32_t y = begin; y < end; ++y)
                                           rows.Transform(&data[size_t{y} * width], inverse, scratch);
                                   },
                                   &progress, {10, 50});
    // Columns a few at a time, so that every row visited gives a whole cache line.
    constexpr uint32_t kColumnsAtOnce = 8;
    const uint32_t groups = (width + kColumnsAtOnce - 1) / kColumnsAtOnce;
    const double scale = 1.0 / std::sqrt(double(data.size()));
    return done &&
           ParallelRows(groups,
                        [&](uint32_t begin, uint32_t end) {
                            std::vector<Complex> scratch(columns.ScratchSize()), block(size_t{kColumnsAtOnce} * height);
                            for (uint32_t group = begin; group < end; ++group) {
                                const uint32_t left = group * kColumnsAtOnce,
                                               count = std::min(kColumnsAtOnce, width - left);
                                for (uint32_t y = 0; y < height; ++y)
                                    for (uint32_t i = 0; i < count; ++i)
                                        block[size_t{i} * height + y] = data[size_t{y} * width + left + i];
                                for (uint32_t i = 0; i < count; ++i)
                                    columns.Transform(&block[size_t{i} * height], inverse, scratch);
                                for (uint32_t y = 0; y < height; ++y)
                                    for (uint32_t i = 0; i < count; ++i)
                                        data[size_t{y} * width + left + i] = block[size_t{i} * height + y] * scale;
                            }
                        },
                        &progress, {50, 90});
}

// Shows magnitude (log-scaled to the largest) and phase (-pi to pi over 0-255) in two pictures.
void ShowMagnitudeAndPhase(const std::vector<Complex>& data, const CPlaneLayout& layout, CPicture& magnitude,
                           CPicture& phase) {
    double largest = 0;
    for (const Complex& v : data) largest = std::max(largest, std::norm(v));
    const double range = std::log1p(std::sqrt(largest));
    ParallelRows(layout.Height(), [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            uint8_t* magnitudeRow = magnitude.GetBits(y);
            uint8_t* phaseRow = phase.GetBits(y);
            for (uint32_t x = 0; x < layout.Width(); ++x) {
                const Complex v = data[layout.PixelOf(x, y)];
                magnitudeRow[x] =
                    static_cast<uint8_t>(std::lround(range > 0 ? 255.0 * std::log1p(std::abs(v)) / range : 0.0));
                phaseRow[x] = static_cast<uint8_t>(
                    std::lround((std::arg(v) + std::numbers::pi) * 255.0 / (2 * std::numbers::pi)));
            }
        }
    });
}

// Shows the real and imaginary parts in two pictures and keeps their exact values.
void ShowParts(const std::vector<Complex>& data, const CPlaneLayout& layout, const CByteScale& scale, CPicture& real,
               CPicture& imaginary, std::vector<float>& exactReal, std::vector<float>& exactImaginary) {
    const uint32_t width = layout.Width();
    exactReal.resize(data.size());
    exactImaginary.resize(data.size());
    ParallelRows(layout.Height(), [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            uint8_t* realRow = real.GetBits(y);
            uint8_t* imaginaryRow = imaginary.GetBits(y);
            for (uint32_t x = 0; x < width; ++x) {
                const Complex v = data[layout.PixelOf(x, y)];
                const size_t at = size_t{y} * width + x;
                exactReal[at] = static_cast<float>(v.real());
                exactImaginary[at] = static_cast<float>(v.imag());
                realRow[x] = scale.Encode(exactReal[at]);
                imaginaryRow[x] = scale.Encode(exactImaginary[at]);
            }
        }
    });
}

}  // namespace

bool CPicture::FFT2(CPicture* srcReal, CPicture* srcImag, CPicture* dstReal, CPicture* dstImag, long direction,
                    bool force, bool magnitude) {
    const CPicture* first = srcReal ? srcReal : srcImag;
    if (!first || (srcReal && !srcReal->IsValid()) || (srcImag && !srcImag->IsValid())) {
        SetLastError("There is no picture to transform");
        return false;
    }
    const uint32_t width = first->GetWidth(), height = first->GetHeight();
    for (const CPicture* source : {srcReal, srcImag}) {
        if (source && (source->GetWidth() != width || source->GetHeight() != height)) {
            SetLastError("The real and imaginary pictures differ in size");
            return false;
        }
    }
    if (!force && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
        SetLastError("The picture's width and height are not powers of two");
        return false;
    }
    const bool inverse = direction < 0;
    const size_t pixels = size_t{width} * height;
    const CByteScale inScale(inverse, pixels), outScale(!inverse, pixels);
    CPicture results[2];
    try {
        const CPlaneLayout inLayout(width, height, inverse), outLayout(width, height, !inverse);
        std::vector<Complex> data(pixels);
        if (srcReal) ReadPart(*srcReal, srcReal->m_exact_values.get(), inLayout, inScale, false, data);
        if (srcImag) ReadPart(*srcImag, srcImag->m_exact_values.get(), inLayout, inScale, true, data);
        SetProgress(10);
        if (!Transform2D(data, width, height, inverse, *this)) return Cancelled(*this);
        for (CPicture& result : results) {
            if (!StartGreyResult(*first, result)) {
                SetLastError(first->GetLastError());
                return false;
            }
        }
        if (magnitude) {
            ShowMagnitudeAndPhase(data, outLayout, results[0], results[1]);
        } else {
            std::vector<float> exact[2];
            ShowParts(data, outLayout, outScale, results[0], results[1], exact[0], exact[1]);
            for (int part = 0; part < 2; ++part)
                results[part].m_exact_values = std::make_shared<const std::vector<float>>(std::move(exact[part]));
        }
    } catch (const std::bad_alloc&) {
        SetLastError("Not enough memory for the Fourier transform");
        return false;
    }
    CPicture* targets[2] = {dstReal ? dstReal : srcReal, dstImag ? dstImag : srcImag};
    for (int part = 0; part < 2; ++part)
        if (targets[part]) targets[part]->Swap(results[part]);
    SetProgress(100);
    return true;
}
