// libpq, the PostgreSQL client library, loaded the first time a server
// register is used rather than when the program starts: it brings a dozen
// libraries of its own (TLS, Kerberos, LDAP) whose loading and relocation
// would otherwise lengthen the start of every command and of the window,
// though most desks never use a server.
#pragma once

#include "io/Result.h"

#include <libpq-fe.h>

// The functions of libpq that the program calls, under their own names.
#define PELLAM_LIBPQ_FUNCTIONS(X)                                                                  \
    X(PQclear)                                                                                     \
    X(PQcmdStatus)                                                                                 \
    X(PQcmdTuples)                                                                                 \
    X(PQconnectdbParams)                                                                           \
    X(PQconninfoFree)                                                                              \
    X(PQconninfoParse)                                                                             \
    X(PQdb)                                                                                        \
    X(PQerrorMessage)                                                                              \
    X(PQexec)                                                                                      \
    X(PQexecParams)                                                                                \
    X(PQexecPrepared)                                                                              \
    X(PQfinish)                                                                                    \
    X(PQfreemem)                                                                                   \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQhost)                                                                                      \
    X(PQntuples)                                                                                   \
    X(PQport)                                                                                      \
    X(PQprepare)                                                                                   \
    X(PQreset)                                                                                     \
    X(PQresultErrorField)                                                                          \
    X(PQresultErrorMessage)                                                                        \
    X(PQresultStatus)                                                                              \
    X(PQsetNoticeProcessor)                                                                        \
    X(PQstatus)                                                                                    \
    X(PQuser)

struct LibPq {
#define PELLAM_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    PELLAM_LIBPQ_FUNCTIONS(PELLAM_LIBPQ_MEMBER)
#undef PELLAM_LIBPQ_MEMBER
};

// The library's functions, loaded by the first call; a failure says why the
// library cannot be loaded.
Result<const LibPq*> LoadLibPq();

// The functions of the library that LoadLibPq loaded: for code that runs
// only once a connection or a result exists, which needed it loaded.
const LibPq& Pq();
