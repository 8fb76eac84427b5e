#include "state/jpeg_file.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace state {
namespace {

// libjpeg's own error exit ends the process. This one jumps back to the
// call that started the work, with the library's message kept.
struct ErrorManager {
  jpeg_error_mgr base{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a file cut short, a damaged marker) are kept, not printed.
void keepWarning(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
}

void useErrorManager(ErrorManager& errors) {
  jpeg_std_error(&errors.base);
  errors.base.error_exit = jumpBack;
  errors.base.output_message = keepWarning;
}

// Everything a run of the library touches lives here, on the heap, so that
// nothing the jump skips over is a local of the function that set it up.
struct CompressJob {
  jpeg_compress_struct info{};
  ErrorManager errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~CompressJob() {
    jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

struct DecompressJob {
  jpeg_decompress_struct info{};
  ErrorManager errors;
  std::vector<std::uint8_t> pixels;
  ~DecompressJob() { jpeg_destroy_decompress(&info); }
};

bool compress(CompressJob& job, const std::uint8_t* rgb, int width, int height, int quality) {
  useErrorManager(job.errors);
  job.info.err = &job.errors.base;
  if (setjmp(job.errors.jump)) return false;
  jpeg_create_compress(&job.info);
  jpeg_mem_dest(&job.info, &job.buffer, &job.size);
  job.info.image_width = static_cast<JDIMENSION>(width);
  job.info.image_height = static_cast<JDIMENSION>(height);
  job.info.input_components = 3;
  job.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job.info);
  jpeg_set_quality(&job.info, quality, TRUE);
  jpeg_start_compress(&job.info, TRUE);
  while (job.info.next_scanline < job.info.image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(job.info.next_scanline) * 3 *
                                                   static_cast<std::size_t>(width));
    jpeg_write_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_compress(&job.info);
  return true;
}

// A run that only warned (libjpeg fills what is missing with grey) counts
// as a failure too: the caller asked whether the bytes are a whole JPEG.
bool decompress(DecompressJob& job, const std::uint8_t* data, std::size_t size) {
  useErrorManager(job.errors);
  job.info.err = &job.errors.base;
  if (setjmp(job.errors.jump)) return false;
  jpeg_create_decompress(&job.info);
  jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job.info, TRUE);
  jpeg_start_decompress(&job.info);
  const std::size_t stride =
      static_cast<std::size_t>(job.info.output_width) * static_cast<std::size_t>(job.info.output_components);
  job.pixels.resize(stride * job.info.output_height);
  while (job.info.output_scanline < job.info.output_height) {
    JSAMPROW row = job.pixels.data() + static_cast<std::size_t>(job.info.output_scanline) * stride;
    jpeg_read_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_decompress(&job.info);
  return job.errors.base.num_warnings == 0;
}

}  // namespace

std::vector<std::uint8_t> screenRgb(const protocol::ScreenPicture& picture) {
  std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
  std::uint8_t* out = rgb.data();
  for (const std::uint8_t pixel : picture.pixels) {
    const std::uint8_t* colour = pixel ? kScreenLitRgb : kScreenDarkRgb;
    *out++ = colour[0];
    *out++ = colour[1];
    *out++ = colour[2];
  }
  return rgb;
}

std::vector<std::uint8_t> encodeJpeg(std::span<const std::uint8_t> rgb, int width, int height, int quality) {
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    throw std::invalid_argument("JPEG size out of range: " + std::to_string(width) + " x " + std::to_string(height));
  if (rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    throw std::invalid_argument("RGB data of " + std::to_string(rgb.size()) + " bytes do not fit " +
                                std::to_string(width) + " x " + std::to_string(height));
  auto job = std::make_unique<CompressJob>();
  if (!compress(*job, rgb.data(), width, height, quality))
    throw std::runtime_error(std::string("JPEG encoding failed: ") + job->errors.message);
  return std::vector<std::uint8_t>(job->buffer, job->buffer + job->size);
}

std::vector<std::uint8_t> screenJpeg(const protocol::ScreenPicture& picture, int quality) {
  return encodeJpeg(screenRgb(picture), protocol::kScreenWidth, protocol::kScreenHeight, quality);
}

JpegImage decodeJpeg(std::span<const std::uint8_t> jpeg) {
  if (jpeg.empty()) throw std::runtime_error("JPEG decoding failed: no data");
  auto job = std::make_unique<DecompressJob>();
  if (!decompress(*job, jpeg.data(), jpeg.size()))
    throw std::runtime_error(std::string("JPEG decoding failed: ") + job->errors.message);
  JpegImage image;
  image.width = static_cast<int>(job->info.output_width);
  image.height = static_cast<int>(job->info.output_height);
  image.components = job->info.output_components;
  image.pixels = std::move(job->pixels);
  return image;
}

}  // namespace state
