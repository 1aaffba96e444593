#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace lanternwell {

// An image of 4 bytes a pixel (red, green, blue, alpha), rows one after another. Pixels that are constant data
// of the program are referenced; others are owned.
class RgbaImage {
public:
    static RgbaImage referencing(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
        return RgbaImage(pixels, width, height);
    }
    static RgbaImage owning(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
        return RgbaImage(std::move(pixels), width, height);
    }

    std::span<const std::uint8_t> pixels() const {
        if (const auto* view = std::get_if<std::span<const std::uint8_t>>(&m_pixels)) return *view;
        return std::get<std::vector<std::uint8_t>>(m_pixels);
    }
    bool is_referenced() const { return std::holds_alternative<std::span<const std::uint8_t>>(m_pixels); }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    // Pixel data of exactly width × height × 4 bytes.
    bool is_well_formed() const {
        return static_cast<std::uint64_t>(m_width) * m_height * 4 == pixels().size() && m_width > 0 && m_height > 0;
    }

private:
    using Pixels = std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>>;
    RgbaImage(Pixels pixels, std::uint32_t width, std::uint32_t height)
        : m_pixels(std::move(pixels)), m_width(width), m_height(height) {}

    Pixels m_pixels;
    std::uint32_t m_width;
    std::uint32_t m_height;
};

}  // namespace lanternwell
