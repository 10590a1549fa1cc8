/*
 * Carries a text past its inline array: an append that does not fit moves the bytes to a larger
 * heap block, and a failed allocation leaves a null text, which the add functions skip.
 */
#include "attributes/label_buffer.h"

#include "record/heap.h"

namespace exifac {

LabelBuffer::~LabelBuffer() {
  if (text_ != inline_) heapFree(text_);
}

bool LabelBuffer::reserve(std::size_t length) {
  if (length < capacity_) return true;
  // Must end above `length`, leaving room for the closing zero: 256 bytes take 512.
  std::size_t capacity = capacity_;
  while (capacity <= length) capacity *= 2;
  auto* grown = static_cast<char*>(heapAlloc(capacity));
  if (grown == nullptr) return false;
  std::memcpy(grown, text_, length_ + 1);
  if (text_ != inline_) heapFree(text_);
  text_ = grown;
  capacity_ = capacity;
  return true;
}

void LabelBuffer::appendGrowing(const char* bytes, std::size_t length) {
  if (failed_) return;
  if (!reserve(length_ + length)) {
    // Stays set, so later short appends are dropped too and no text with a gap comes out.
    failed_ = true;
    return;
  }
  std::memcpy(text_ + length_, bytes, length);
  length_ += length;
  text_[length_] = '\0';
}

void addLine(AC& ac, const LabelBuffer& label) {
  if (const char* text = label.text()) acAppendComment(ac, text, label.length());
}

void addAttributeAndLine(AC& ac, const LabelBuffer& label, const char* catPath) {
  if (const char* text = label.text()) acAddAtt(ac, text, label.length(), catPath);
  addLine(ac, label);
}

}  // namespace exifac
