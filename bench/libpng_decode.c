// SPDX-License-Identifier: MIT
/* The job of `ombrix decode IN OUT.bmp` done with libpng, as a small program
 * would do it: read the PNG, mix its alpha over FF00FF with the same rounding
 * as the library, write a 24-bit bottom-up BMP. The yardstick of
 * bench/whole_job.sh. */
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

/* Warnings (a known sRGB profile and the like) are not the job's output. */
static void quiet(png_structp png, png_const_charp msg) {
  (void)png;
  (void)msg;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: libpng_decode IN.png OUT.bmp\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) {
    perror(argv[1]);
    return 3;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, quiet);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  png_bytep image = NULL;
  png_bytepp rows = NULL;
  uint8_t* line = NULL;
  FILE* out = NULL;
  if (!info || setjmp(png_jmpbuf(png))) {
    fprintf(stderr, "%s: not decoded\n", argv[1]);
    return 3;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  const size_t pitch = png_get_rowbytes(png, info);
  image = malloc(pitch * h);
  rows = malloc(sizeof(png_bytep) * h);
  if (!image || !rows) return 4;
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = image + pitch * y;
  png_read_image(png, rows);
  png_read_end(png, NULL);
  png_destroy_read_struct(&png, &info, NULL);
  fclose(in);

  const size_t stride = ((size_t)w * 3 + 3) / 4 * 4;
  uint8_t head[54] = {'B', 'M'};
  put32(head + 2, (uint32_t)(54 + stride * h));
  put32(head + 10, 54);
  put32(head + 14, 40);
  put32(head + 18, w);
  put32(head + 22, h);
  head[26] = 1;
  head[28] = 24;
  put32(head + 34, (uint32_t)(stride * h));
  put32(head + 38, 3780);
  put32(head + 42, 3780);
  out = fopen(argv[2], "wb");
  line = calloc(stride, 1);
  if (!out || !line) return 1;
  fwrite(head, 1, sizeof head, out);
  static const uint8_t bg[3] = {0xFF, 0x00, 0xFF}; /* blue, green, red */
  for (png_uint_32 r = h; r-- > 0;) {
    const png_bytep s = rows[r];
    for (png_uint_32 x = 0; x < w; ++x) {
      const uint8_t* p = s + (size_t)x * channels;
      if (channels == 4) {
        const unsigned a = p[3];
        for (int k = 0; k < 3; ++k)
          line[3 * x + k] = (uint8_t)((p[2 - k] * a + bg[k] * (255 - a) + 255) >> 8);
      } else {
        line[3 * x] = p[2];
        line[3 * x + 1] = p[1];
        line[3 * x + 2] = p[0];
      }
    }
    fwrite(line, 1, stride, out);
  }
  if (fclose(out) != 0) return 1;
  free(line);
  free(rows);
  free(image);
  return 0;
}
