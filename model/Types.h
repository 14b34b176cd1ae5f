// Scalar types, one-based tables, fixed-width texts and sample blocks of the
// project model. Field widths match the stored layout: integers and flags are
// 16-bit, longs 32-bit, singles and doubles IEEE, dates count days since
// 30 December 1899 with the time of day as the fraction (0 = no date).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella {

using Integer = std::int16_t;
using Long = std::int32_t;
using Single = float;
using Date = double;
using Flag = std::int16_t;  // 0 false, -1 true (a few stored fields use 1)

constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

// A table indexed First..First+N-1, as the model numbers channels 1..8,
// planes 1..8 and comment lines 1..5.
template <typename T, std::size_t N, int First = 1>
struct Table {
  std::array<T, N> items{};

  T& operator[](int i) { return items[static_cast<std::size_t>(i - First)]; }
  const T& operator[](int i) const { return items[static_cast<std::size_t>(i - First)]; }
  static constexpr int first() { return First; }
  static constexpr int last() { return First + static_cast<int>(N) - 1; }
  static constexpr std::size_t size() { return N; }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  bool operator==(const Table&) const = default;
};

template <typename T>
using ByChannel = Table<T, 8, 1>;

// Text of exactly N characters, padded with spaces (and cut) on assignment.
// Held as UTF-8; stored as N bytes of Windows-1252.
template <std::size_t N>
class FixedText {
 public:
  FixedText() : text_(N, ' ') {}
  FixedText(const std::string& s) {
    assign(s);
  }  // NOLINT: assignment converts like the record does
  FixedText& operator=(const std::string& s) {
    assign(s);
    return *this;
  }
  const std::string& str() const { return text_; }
  // The text without its trailing blanks, as captions and reports show it.
  std::string trimmed() const;
  static constexpr std::size_t width() { return N; }
  bool operator==(const FixedText&) const = default;

 private:
  void assign(const std::string& s);
  std::string text_;
};

// Cuts a UTF-8 text to at most n characters.
std::string CutToChars(const std::string& utf8, std::size_t n);
std::size_t CharCount(const std::string& utf8);
std::string RightTrim(const std::string& s);
std::string Trim(const std::string& s);

template <std::size_t N>
void FixedText<N>::assign(const std::string& s) {
  text_ = CutToChars(s, N);
  text_.append(N - CharCount(text_), ' ');
}

template <std::size_t N>
std::string FixedText<N>::trimmed() const {
  return RightTrim(text_);
}

// Samples (or spectral lines) x channels 1..8 of 32-bit floats; one channel's
// values are contiguous, channel 1 first, as they are stored in the file.
class Block {
 public:
  void Redim(std::size_t rows) { rows_ = rows, data_.assign(rows * 8, 0.0f); }
  std::size_t rows() const { return rows_; }
  // sample/line 1..rows, channel 1..8
  float& at(std::size_t row, int channel) { return data_[(channel - 1) * rows_ + row - 1]; }
  float at(std::size_t row, int channel) const { return data_[(channel - 1) * rows_ + row - 1]; }
  std::span<float> channel(int ch) { return {data_.data() + (ch - 1) * rows_, rows_}; }
  std::span<const float> channel(int ch) const { return {data_.data() + (ch - 1) * rows_, rows_}; }
  std::span<float> all() { return data_; }
  std::span<const float> all() const { return data_; }

 private:
  std::size_t rows_ = 0;
  std::vector<float> data_;
};

}  // namespace orvella
