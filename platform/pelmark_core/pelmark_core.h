#pragma once

// C interface of the engine core library, libpelmark-core.so.
//
// The library runs the engine's gRPC API (services hello.Hello and pcore.Core)
// inside the calling process, on a loopback address, without transport
// security. Every call of pcore.Core must carry the set-up secret as the call
// metadata named PELMARK_CORE_SECRET_METADATA; calls without it, or with
// another value, are refused with UNAUTHENTICATED. hello.Hello stays open so
// that a caller can tell whether the engine runs; it answers the request's
// `challenge` with `proof` = HMAC-SHA-256(secret, challenge), so the caller can
// tell that it is the engine it set up before sending it the secret.

#define PELMARK_CORE_SECRET_METADATA "x-core-secret"

#ifdef __cplusplus
extern "C" {
#endif

// Starts the engine and has its gRPC server listening on `listen`
// ("127.0.0.1:<port>", "localhost:<port>" or "[::1]:<port>") before it
// returns. The working and temporary directories are made when missing; the
// engine writes its log to "box.log" in the working directory and reads and
// writes configurations only below these two directories. `mode` and
// `reserved` are accepted and not otherwise used; `debug` non-zero also logs
// debug lines. The secret is kept in memory only.
//
// Returns an empty text on success, else an error text (for example when the
// engine already runs in this process or the port is taken). The returned text
// belongs to the library: the caller must neither free nor change it, and it
// stays valid until the library is unloaded. The arguments are copied.
char* setup(const char* baseDir, const char* workingDir, const char* tempDir, int mode,
            const char* listen, const char* secret, long long reserved, unsigned char debug);

// Stand-in control, for tests only; not part of the engine's interface.
// The next call of `method` ("ChangePelmarkSettings", "Parse",
// "GenerateWarpConfig" or "UrlTest") fails with `message`. Returns 0, -1 for
// an unknown method and -2 while the engine does not run.
int pelmark_stub_fail_next(const char* method, const char* message);

#ifdef __cplusplus
}
#endif
