/* operation-scan DB: the yardstick of a fresh program's first answer. A small program
 * that links SQLite alone, opens the database read-only and reads every column of every
 * row of the operation table, then prints the cells it read and their bytes: a text or
 * blob counts its length, an integer or real 8, a null 0. The benchmark checks both
 * figures against the table, so a scan that skipped anything fails. */
#include <sqlite3.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: operation-scan DB\n");
        return 2;
    }
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "operation-scan: %s\n", db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt* stmt = NULL;
    if (sqlite3_prepare_v2(db, "SELECT * FROM operation", -1, &stmt, NULL) != SQLITE_OK) {
        fprintf(stderr, "operation-scan: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    const int columns = sqlite3_column_count(stmt);
    long long cells = 0;
    long long bytes = 0;
    unsigned long long sum = 0; /* the values read, so that none goes unread */
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sum += (unsigned long long)sqlite3_column_int64(stmt, c);
                bytes += 8;
                break;
            case SQLITE_FLOAT:
                sum += (unsigned long long)sqlite3_column_double(stmt, c);
                bytes += 8;
                break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                const int n = sqlite3_column_bytes(stmt, c);
                if (n > 0) sum += text[0] + text[n - 1];
                bytes += n;
                break;
            }
            case SQLITE_BLOB: {
                const unsigned char* blob = sqlite3_column_blob(stmt, c);
                const int n = sqlite3_column_bytes(stmt, c);
                if (n > 0) sum += blob[0];
                bytes += n;
                break;
            }
            default:
                break;
            }
            ++cells;
        }
    }
    const int failed = step != SQLITE_DONE;
    if (failed) fprintf(stderr, "operation-scan: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (failed) return 1;
    printf("%lld %lld %llu\n", cells, bytes, sum);
    return 0;
}
