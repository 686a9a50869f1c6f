/* The one boundary between the host program and the application library.
 *
 * Only C types cross it: the engine hands the library a table of function
 * pointers, channel messages travel as bytes, and the view is a pointer to
 * the host's QWidget (Qt is a shared library both sides load). Each side
 * links its own copy of the channel and codec code on top of this table. */
#ifndef QUILLON_ENGINE_API_H
#define QUILLON_ENGINE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUILLON_ENGINE_API_VERSION 1u
#define QUILLON_APP_ENTRY_SYMBOL "quillon_app_main"

typedef struct QuillonEngine QuillonEngine;     /* opaque, owned by the host */
typedef struct QuillonResponse QuillonResponse; /* opaque, answered once */

/* Called once, on the UI thread, with the answer to a message; has_data is 0
 * when the other side has no handler or answered with nothing. */
typedef void (*QuillonReplyFn)(const uint8_t* data, size_t size, int has_data, void* reply_data);

/* Called on the UI thread for each message sent to the library on a channel;
 * the library answers through `respond` exactly once, from any thread. */
typedef void (*QuillonMessageFn)(const uint8_t* data, size_t size, QuillonResponse* response,
                                 void* handler_data);

/* Called when a handler is replaced, removed or the engine goes away. */
typedef void (*QuillonReleaseFn)(void* handler_data);

typedef struct QuillonEngineApi {
    uint32_t version;     /* QUILLON_ENGINE_API_VERSION */
    uint32_t struct_size; /* sizeof(QuillonEngineApi) of the host */
    QuillonEngine* engine;

    /* The engine view (a QWidget*) in which the library shows its content. */
    void* (*view)(QuillonEngine* engine);

    /* Messenger: sends to the host's handler of `channel`; `reply` may be null. */
    void (*send)(QuillonEngine* engine, const char* channel, const uint8_t* data, size_t size,
                 QuillonReplyFn reply, void* reply_data);
    /* Installs the library's handler of `channel`; a null handler removes it. */
    void (*set_handler)(QuillonEngine* engine, const char* channel, QuillonMessageFn handler,
                        void* handler_data, QuillonReleaseFn release);
    /* Answers a message; has_data 0 answers with nothing (not implemented). */
    void (*respond)(QuillonResponse* response, const uint8_t* data, size_t size, int has_data);

    /* Plugin registry: whether the host registered a plugin under `key`. */
    int (*has_plugin)(QuillonEngine* engine, const char* key);
} QuillonEngineApi;

/* The library's one exported entry point; 0 when it started. */
typedef int (*QuillonAppMainFn)(const QuillonEngineApi* api);

#ifdef __cplusplus
}
#endif

#endif
