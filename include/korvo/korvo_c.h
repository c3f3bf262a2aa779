/* korvo/korvo_c.h - korvo as a C library (libkorvo.so): assemble warriors once,
 * play many matches with them, from any language that can call C.
 *
 * Three kinds of opaque handle: settings (the run parameters), an assembled
 * warrior and a match (a reusable player that keeps its cores between plays).
 * There is no global state. Different handles may be used on different threads
 * at the same time; one handle is used by one thread at a time, except that an
 * assembled warrior may be read and played by any number of threads at once.
 *
 * Calls that can fail return a status (KORVO_OK or another KORVO_ value).
 * Those that change a handle (setting, checking, assembling, playing) leave
 * korvo's own text for the failure in it, read with its _error function.
 * Texts stay valid until the handle is changed or destroyed. Every text
 * function takes an optional length pointer, since warriors' texts may hold
 * NUL bytes. A NULL handle is never dereferenced.
 *
 * Where a call takes an array, its comment says how many elements it must
 * hold; the call checks what it can (a NULL array that should hold elements,
 * a count out of range, a NULL element) and refuses with KORVO_MISUSE.
 */
#ifndef KORVO_KORVO_C_H
#define KORVO_KORVO_C_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define KORVO_API __attribute__((visibility("default")))
#else
#define KORVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses: the first five are the exit statuses of the korvo program. */
enum {
  KORVO_OK = 0,
  KORVO_SETTINGS = 2,   /* settings refused as korvo refuses its options */
  KORVO_ASSEMBLY = 3,   /* a warrior did not assemble */
  KORVO_FATAL = -1,     /* an internal error */
  KORVO_NO_MEMORY = -2, /* "Out of memory" */
  KORVO_MISUSE = 64     /* a call this interface refuses (NULL handle, bad index ...) */
};

#define KORVO_WARRIOR_LIMIT 36
#define KORVO_COUNTERS 72 /* per warrior, see korvo_match_counters */

/* The settings, by field. The names (korvo_field_name) are accepted by
 * korvo_settings_set_named in any case. */
typedef enum korvo_field {
  KORVO_ROUNDS,         /* "rounds", -r */
  KORVO_CORESIZE,       /* "coresize", -s */
  KORVO_MAXCYCLES,      /* "maxcycles", -c */
  KORVO_MAXPROCESSES,   /* "maxprocesses", -p */
  KORVO_MAXLENGTH,      /* "maxlength", -l */
  KORVO_MINDISTANCE,    /* "mindistance", -d; 0: not given */
  KORVO_PSPACESIZE,     /* "pspacesize", -S; 0: not given */
  KORVO_ICWS88,         /* "icws88", -8; 0 or 1 */
  KORVO_EXTENDED,       /* "extended", -x; 0 or 1 */
  KORVO_FIXED_SERIES,   /* "fixedseries", -f; 0 or 1 */
  KORVO_FIXED_POSITION, /* "fixedposition", -F; 0: not given */
  KORVO_THREADS,        /* "threads", -j: threads for the rounds of one match; 0 = all */
  KORVO_WARRIORS,       /* "warriors": how many warriors the match holds (assembly sees it) */
  KORVO_FIELDS
} korvo_field;

/* "0.1": the project's version. */
KORVO_API const char* korvo_version(void);

/* The field's name, or NULL for a value that is no field. */
KORVO_API const char* korvo_field_name(int field);
/* The field of that name (any case), or -1. */
KORVO_API int korvo_field_by_name(const char* name);

/* ---- Settings ---------------------------------------------------------- */

typedef struct korvo_settings korvo_settings;

/* korvo's defaults (one round of two warriors, one thread). NULL when out of memory. */
KORVO_API korvo_settings* korvo_settings_create(void);
KORVO_API void korvo_settings_destroy(korvo_settings* settings);
/* Stores a value; a value no 32-bit option can hold is refused as korvo refuses
 * it on its command line. Ranges and cross-checks are korvo_settings_check's. */
KORVO_API int korvo_settings_set(korvo_settings* settings, int field, int64_t value);
KORVO_API int korvo_settings_set_named(korvo_settings* settings, const char* name, int64_t value);
/* The value as stored (0 for a field not given). */
KORVO_API int korvo_settings_get(const korvo_settings* settings, int field, int64_t* value);
/* korvo's range checks and cross-checks, in korvo's order. */
KORVO_API int korvo_settings_check(korvo_settings* settings);
KORVO_API const char* korvo_settings_error(const korvo_settings* settings, size_t* length);

/* ---- Warriors ---------------------------------------------------------- */

typedef struct korvo_warrior korvo_warrior;

/* Assemble for these settings (NULL: the defaults). A handle comes back even
 * when assembly fails: korvo_warrior_status tells, korvo_warrior_error holds
 * the text. NULL only when out of memory.
 * korvo_assemble_text: text holds length bytes (NUL bytes among them are
 * source like any other); NULL is taken only with length 0, as an empty
 * source. source_name only names the text in diagnostics; NULL or "" names
 * it as korvo names standard input. Nothing is read from standard input.
 * korvo_assemble_file: path names a file; NULL or "" is refused
 * (KORVO_MISUSE): this call never reads the process's standard input. */
KORVO_API korvo_warrior* korvo_assemble_text(const korvo_settings* settings, const char* text,
                                             size_t length, const char* source_name);
KORVO_API korvo_warrior* korvo_assemble_file(const korvo_settings* settings, const char* path);
KORVO_API void korvo_warrior_destroy(korvo_warrior* warrior);

KORVO_API int korvo_warrior_status(const korvo_warrior* warrior);
/* "" after a successful assembly; else the settings error or everything korvo
 * printed while assembling. */
KORVO_API const char* korvo_warrior_error(const korvo_warrior* warrior, size_t* length);
/* Everything korvo printed while assembling (warnings, or errors and summary). */
KORVO_API const char* korvo_warrior_diagnostics(const korvo_warrior* warrior, size_t* length);
/* For a warrior that did not assemble the next three are "" and the length -1. */
KORVO_API const char* korvo_warrior_name(const korvo_warrior* warrior, size_t* length);
KORVO_API const char* korvo_warrior_author(const korvo_warrior* warrior, size_t* length);
/* What korvo prints for it without -b: program line, listing, blank line. */
KORVO_API const char* korvo_warrior_listing(const korvo_warrior* warrior, size_t* length);
KORVO_API int32_t korvo_warrior_length(const korvo_warrior* warrior);

/* ---- Warriors as data -------------------------------------------------- */

/* One instruction: the codes below and two values. Read back, the values are
 * as the core holds them (0 .. coresize-1); when building, any value is
 * reduced modulo the core size as the assembler reduces an operand. */
typedef struct korvo_instruction {
  int32_t opcode;   /* KORVO_OP_ */
  int32_t modifier; /* KORVO_MOD_ */
  int32_t a_mode;   /* KORVO_MODE_ */
  int32_t a_value;
  int32_t b_mode;
  int32_t b_value;
} korvo_instruction;
#define KORVO_INSTRUCTION_SIZE 24 /* sizeof(korvo_instruction): six 32-bit fields */

/* The codes of korvo's cells; those marked extended need the extended field
 * (and not icws88), as their words do in a source. */
enum {
  KORVO_OP_MOV = 0, KORVO_OP_ADD = 1, KORVO_OP_SUB = 2, KORVO_OP_MUL = 3, KORVO_OP_DIV = 4,
  KORVO_OP_MOD = 5, KORVO_OP_JMZ = 6, KORVO_OP_JMN = 7, KORVO_OP_DJN = 8, KORVO_OP_CMP = 9,
  KORVO_OP_SLT = 10, KORVO_OP_SPL = 11, KORVO_OP_DAT = 12, KORVO_OP_JMP = 13,
  KORVO_OP_SEQ = 16, KORVO_OP_SNE = 17, KORVO_OP_NOP = 18, KORVO_OP_LDP = 19, /* extended */
  KORVO_OP_STP = 20                                                            /* extended */
};
enum {
  KORVO_MOD_A = 0, KORVO_MOD_B = 1, KORVO_MOD_AB = 2, KORVO_MOD_BA = 3, KORVO_MOD_F = 4,
  KORVO_MOD_X = 5, KORVO_MOD_I = 6,
  /* When building: the modifier the assembler gives an instruction written
   * without one (the only one icws88 allows). Never read back. */
  KORVO_MOD_DEFAULT = 7
};
enum {
  KORVO_MODE_IMMEDIATE = 0,      /* # */
  KORVO_MODE_DIRECT = 1,         /* $ */
  KORVO_MODE_INDIRECT = 2,       /* @ */
  KORVO_MODE_PREDECREMENT = 3,   /* < */
  KORVO_MODE_POSTINCREMENT = 4,  /* > */
  KORVO_MODE_A_INDIRECT = 5,     /* * (extended) */
  KORVO_MODE_A_PREDECREMENT = 6, /* { (extended) */
  KORVO_MODE_A_POSTINCREMENT = 7 /* } (extended) */
};

/* The word of a code as korvo's listing shows it ("MOV", "AB", "$"), or NULL
 * for a code that is none (KORVO_MOD_DEFAULT among them). */
KORVO_API const char* korvo_opcode_name(int code);
KORVO_API const char* korvo_modifier_name(int code);
KORVO_API const char* korvo_mode_name(int code);

/* Where execution starts: an instruction's place, reduced into 0 ..
 * coresize-1 (it may lie past the code, as korvo warns); -1 for a warrior
 * that did not assemble. */
KORVO_API int32_t korvo_warrior_start(const korvo_warrior* warrior);
/* The warrior's korvo_warrior_length instructions, written to out, which
 * holds capacity elements. KORVO_MISUSE for a NULL or unassembled warrior,
 * a capacity below the length, or a NULL out for a warrior of instructions;
 * it leaves no text, as a warrior may be read by many threads at once. A
 * PIN, and trace marks set for the debugger, are not part of the data. */
KORVO_API int korvo_warrior_instructions(const korvo_warrior* warrior, korvo_instruction* out,
                                         size_t capacity);
/* A warrior built from count instructions (code holds count elements) and
 * the place execution starts at, checked for these settings (NULL: the
 * defaults) as the assembler checks a source: at most maxlength
 * instructions, only codes of the dialect, values and start reduced modulo
 * the core size. The handle is korvo_assemble_text's: a refusal has status
 * KORVO_ASSEMBLY and diagnostics in the assembler's form. name and author
 * NULL: the assembler's "Unknown" and "Anonymous". A count below 0, or a NULL
 * code for a count above 0, is KORVO_MISUSE. */
KORVO_API korvo_warrior* korvo_warrior_build(const korvo_settings* settings, const korvo_instruction* code,
                                             int32_t count, int32_t start, const char* name,
                                             const char* author);

/* ---- Matches ----------------------------------------------------------- */

typedef struct korvo_match korvo_match;

/* NULL when out of memory. */
KORVO_API korvo_match* korvo_match_create(void);
KORVO_API void korvo_match_destroy(korvo_match* match);

/* Plays the rounds of the settings with count warriors, the first being
 * korvo's first file: warriors holds count handles, none of them NULL. A
 * count below 0, or a NULL array for a count above 0, is misuse; 0 or more
 * than KORVO_WARRIOR_LIMIT warriors are refused as korvo refuses them
 * (KORVO_SETTINGS). The settings' warriors field is taken as count. Every
 * warrior must have assembled for the same run parameters. seed (NULL: the
 * time of day, as korvo) takes the place of the time of day that seeds the
 * placement series; it must fit in 32 bits. The result of the last play is
 * kept in the match until the next. */
KORVO_API int korvo_match_play(korvo_match* match, const korvo_settings* settings,
                               const korvo_warrior* const* warriors, int32_t count,
                               const int64_t* seed);
KORVO_API const char* korvo_match_error(const korvo_match* match, size_t* length);
/* The one call that may be made on a match while another thread plays it:
 * that play starts no new round, finishes the rounds under way and returns
 * KORVO_OK with the rounds finished from round 1 (korvo_match_rounds_played
 * then falls short of the rounds asked). A stop made while no play runs
 * holds for the next play; every play clears it as it returns. */
KORVO_API int korvo_match_stop(korvo_match* match);

/* Of the last successful play (0 before one). */
KORVO_API int32_t korvo_match_warriors(const korvo_match* match);
KORVO_API int32_t korvo_match_rounds_played(const korvo_match* match);
/* korvo's counters of one warrior (0-based, in the order given), written to
 * counters, which holds KORVO_COUNTERS elements: [k] for
 * k < warriors is the rounds it survived with k + 1 warriors alive at the end
 * ([0] = wins); [warriors + n - 2] the rounds it died in with n warriors alive
 * before it died; the rest are 0. */
KORVO_API int korvo_match_counters(const korvo_match* match, int32_t warrior,
                                   int32_t counters[KORVO_COUNTERS]);
/* Wins, losses (rounds it died in) and ties (rounds it survived with others);
 * any pointer may be NULL. */
KORVO_API int korvo_match_outcome(const korvo_match* match, int32_t warrior, int32_t* wins,
                                  int32_t* losses, int32_t* ties);
/* The lines korvo -k prints for this result, without their newlines. */
KORVO_API int32_t korvo_match_koth_line_count(const korvo_match* match);
KORVO_API const char* korvo_match_koth_line(const korvo_match* match, int32_t line, size_t* length);

/* The score formula (korvo's -=; "(W*W-1)/S", the hill score, by default),
 * length bytes of text. Checked by korvo_settings_check as korvo checks -=. */
KORVO_API int korvo_settings_set_formula(korvo_settings* settings, const char* text, size_t length);

/* ---- Batches ----------------------------------------------------------- */

/* Many battles in one call, shared out over a pool of threads (0: every
 * hardware thread), each battle played as korvo_match_play plays it with
 * the seed korvo_pair_seed(seed, index). The results are the same whatever
 * the number of threads. A batch handle holds the arrays of its last run:
 * rows x columns entries, row-major (entry [r * columns + c]):
 *   korvo_batch_pairs       every candidate (row) against every opponent
 *                           (column), from the candidate's side; index =
 *                           r * columns + c; the settings' warriors field is
 *                           taken as 2.
 *   korvo_batch_round_robin every pair of one list once, the earlier warrior
 *                           first: index = i * count + j for i < j; entry
 *                           (j, i) is that battle from warrior j's side; the
 *                           diagonal is 0.
 *   korvo_batch_battles     battles (rows) of per_battle warriors (columns):
 *                           warriors holds battles * per_battle handles,
 *                           battle after battle; index = the battle's row.
 * first_index is added to every index before the seed is derived: a chunk of
 * rows starting at row r, played with first_index r * columns (pairs) or r
 * (battles), gets the seeds the whole batch gives those rows.
 * Warriors failing the checks are named by their place in the list given
 * (candidates first, then opponents). */
typedef struct korvo_batch korvo_batch;

enum {
  KORVO_BATCH_WINS,    /* rounds survived alone */
  KORVO_BATCH_LOSSES,  /* rounds died in */
  KORVO_BATCH_TIES,    /* rounds survived with others */
  KORVO_BATCH_SCORES,  /* the score korvo prints for it under the formula */
  KORVO_BATCH_ROUNDS,  /* rounds played: fewer than asked only when stopped */
  KORVO_BATCH_ARRAYS
};

/* NULL when out of memory. */
KORVO_API korvo_batch* korvo_batch_create(void);
KORVO_API void korvo_batch_destroy(korvo_batch* batch);

KORVO_API int korvo_batch_pairs(korvo_batch* batch, const korvo_settings* settings,
                                const korvo_warrior* const* candidates, int32_t candidate_count,
                                const korvo_warrior* const* opponents, int32_t opponent_count,
                                int64_t seed, int64_t first_index, int32_t threads);
KORVO_API int korvo_batch_round_robin(korvo_batch* batch, const korvo_settings* settings,
                                      const korvo_warrior* const* warriors, int32_t count, int64_t seed,
                                      int32_t threads);
KORVO_API int korvo_batch_battles(korvo_batch* batch, const korvo_settings* settings,
                                  const korvo_warrior* const* warriors, int32_t battles, int32_t per_battle,
                                  int64_t seed, int64_t first_index, int32_t threads);
/* May be called from any thread while a run is going on, unlike the rest:
 * no new battle, nor a new round of one in play, starts. A stop made before
 * a run starts stops it at once; every run clears it as it ends. */
KORVO_API void korvo_batch_stop(korvo_batch* batch);
/* Battles played in full so far by the run going on (any thread). */
KORVO_API int64_t korvo_batch_progress(const korvo_batch* batch);
KORVO_API const char* korvo_batch_error(const korvo_batch* batch, size_t* length);

/* Of the last successful run (0 before one). */
KORVO_API int korvo_batch_shape(const korvo_batch* batch, int32_t* rows, int32_t* columns);
KORVO_API int64_t korvo_batch_battle_count(const korvo_batch* batch); /* battles the run held */
KORVO_API int64_t korvo_batch_played(const korvo_batch* batch);       /* of them, played in full */
/* Copies one array (a KORVO_BATCH_ value) of rows x columns entries into out,
 * which holds capacity entries: KORVO_MISUSE (and the text in
 * korvo_batch_error) when it holds fewer. */
KORVO_API int korvo_batch_array(const korvo_batch* batch, int which, int32_t* out, size_t capacity);

/* Counted rounds. With korvo_batch_count_rounds(batch, 1) the runs that
 * follow on this handle count every round (0 turns it off again; a new
 * handle does not count): the wins, losses, ties and scores are the same,
 * and the run also keeps, per battle, round and warrior, the arrays below
 * (battles x rounds x warriors entries, entry
 * [(battle * rounds + round) * warriors + place]: battle its index in the
 * run, round 0 the first, place the warrior's place in the battle; for pairs
 * 0 the candidate and 1 the opponent; in a round robin battle k is the k-th
 * pair i < j in row order, place 0 being warrior i), and the survival share
 * per entry (rows x columns, as the other arrays). A cycle is one turn of
 * every warrior alive at its start, as korvo-view counts it: a warrior lived
 * to the cycle it lost its last process in (the first cycle is 1); one alive
 * at the end lived the round's cycles. The survival share of an entry is, in
 * each round played, the cycles its warrior lived over the sum of the cycles
 * every warrior of the battle lived, averaged over the rounds played (0 when
 * none was). Rounds not played hold 0. */
enum {
  KORVO_ROUND_SURVIVED,   /* 1: it had a process at the round's end */
  KORVO_ROUND_CYCLES,     /* cycles it lived */
  KORVO_ROUND_PROCESSES,  /* the most processes it held at once */
  KORVO_ROUND_WRITTEN,    /* distinct cells its instructions wrote */
  KORVO_ROUND_EXECUTED,   /* distinct cells its processes executed: its coverage */
  KORVO_ROUND_ARRAYS
};
KORVO_API int korvo_batch_count_rounds(korvo_batch* batch, int on);
/* The shape of the last run's round arrays: all 0 when it did not count. */
KORVO_API int korvo_batch_round_shape(const korvo_batch* batch, int64_t* battles, int32_t* rounds,
                                      int32_t* warriors);
/* Copies one round array (a KORVO_ROUND_ value) into out, which holds
 * capacity entries: KORVO_MISUSE (and the text in korvo_batch_error) when it
 * holds fewer than battles x rounds x warriors, or when the last run did not
 * count. */
KORVO_API int korvo_batch_round_array(const korvo_batch* batch, int which, int32_t* out, size_t capacity);
/* The survival shares, rows x columns entries, into out (capacity entries);
 * KORVO_MISUSE as for korvo_batch_round_array. */
KORVO_API int korvo_batch_survival_share(const korvo_batch* batch, double* out, size_t capacity);

/* The seed of entry index of a batch seeded with seed: 1 + (z mod 2147483646),
 * z the 64-bit mix of (uint32(seed) << 32) + index (see the manual). */
KORVO_API int32_t korvo_pair_seed(int32_t seed, int64_t index);

#ifdef __cplusplus
}
#endif

#endif /* KORVO_KORVO_C_H */
