/* A small shared library for the native-call tests: integer arguments in registers and
 * on the stack, texts read and written through their buffers, and an identity that
 * tells this library from a decoy built from the same source with VORNTEST_DECOY. */

#include <stdint.h>
#include <string.h>

#define VORNTEST_EXPORT __attribute__((visibility("default")))

#ifdef VORNTEST_DECOY
#define VORNTEST_IDENTITY 2
#else
#define VORNTEST_IDENTITY 1
#endif

/* base + 1 here, base + 2 in the decoy. */
VORNTEST_EXPORT int32_t vorntest_identity(int32_t base) {
    return base + VORNTEST_IDENTITY;
}

VORNTEST_EXPORT int32_t vorntest_answer(void) {
    return 42;
}

VORNTEST_EXPORT int32_t vorntest_add(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

/* Eight arguments: more than some conventions pass in registers, and weighted so that
 * a swapped pair shows. */
VORNTEST_EXPORT int32_t vorntest_weighted_sum(int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                              int32_t a5, int32_t a6, int32_t a7, int32_t a8) {
    return a1 * 1 + a2 * 2 + a3 * 3 + a4 * 4 + a5 * 5 + a6 * 6 + a7 * 7 + a8 * 8;
}

/* Integers and texts mixed: 1000 * a + 10 * (bytes of text) + b. */
VORNTEST_EXPORT int32_t vorntest_mixed(int32_t a, const char* text, int32_t b) {
    return 1000 * a + 10 * (int32_t)strlen(text) + b;
}

VORNTEST_EXPORT int32_t vorntest_byte_length(const char* text) {
    return (int32_t)strlen(text);
}

VORNTEST_EXPORT int32_t vorntest_byte_at(const char* text, int32_t index) {
    return (unsigned char)text[index];
}

/* Writes "hello" and a zero byte, whatever the buffer held. */
VORNTEST_EXPORT int32_t vorntest_write_hello(char* buffer) {
    memcpy(buffer, "hello", 6);
    return 5;
}

/* Writes 日本 in the system code page (CP932) and a zero byte. */
VORNTEST_EXPORT int32_t vorntest_write_japanese(char* buffer) {
    static const char kNihon[] = {(char)0x93, (char)0xFA, (char)0x96, (char)0x7B, 0};
    memcpy(buffer, kNihon, sizeof kNihon);
    return 4;
}

/* Writes `count` copies of `character` and a zero byte: more than a short text holds. */
VORNTEST_EXPORT int32_t vorntest_fill(char* buffer, int32_t count, int32_t character) {
    if (count < 0) return -1;
    memset(buffer, character, (size_t)count);
    buffer[count] = 0;
    return count;
}

/* The zero bytes after the text's terminating zero, counted up to `limit`: tells how
 * much zero-filled room the caller gave. */
VORNTEST_EXPORT int32_t vorntest_room_after(const char* text, int32_t limit) {
    const char* after = text + strlen(text) + 1;
    int32_t count = 0;
    while (count < limit && after[count] == 0)
        ++count;
    return count;
}
