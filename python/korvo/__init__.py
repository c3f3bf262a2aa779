"""korvo from Python: assemble Core War warriors once, battle them many times.

    >>> import korvo
    >>> imp = korvo.assemble_file("examples/imp.red")
    >>> dwarf = korvo.assemble(open("examples/dwarf.red").read())
    >>> result = korvo.battle([imp, dwarf], rounds=10, fixed_series=True)
    >>> result.wins, result.losses, result.ties
    ((0, 7), (7, 0), (3, 3))
    >>> result.koth_lines
    ['0 3', '7 3']

korvo.assemble takes a warrior's source text and never opens a file;
korvo.assemble_file takes the path of one. A warrior's code is data as well:
Warrior.instructions and Warrior.start read it, and
korvo.Warrior.from_instructions builds a warrior from a list of
korvo.Instruction (or plain tuples) without source text:

    >>> imp.instructions
    (Instruction(opcode='MOV', modifier='I', a_mode='$', a_value=0, b_mode='$', b_value=1),)
    >>> copy = korvo.Warrior.from_instructions(imp.instructions, imp.start, name=imp.name,
    ...                                        author=imp.author)
    >>> copy.listing == imp.listing
    True

Battles run in korvo's C library (libkorvo.so) with Python's global lock
released, so battles handed to a concurrent.futures.ThreadPoolExecutor use
every core. A Warrior may be shared by any number of threads. Ctrl-C during
a battle in the main thread stops it after the rounds under way and raises
KeyboardInterrupt.

korvo.evaluate and korvo.evaluate_battles play a whole population in one
call on every core; with per_round=True they also count every round (who
survived, for how many cycles, the most processes, the cells written and
executed) and give each entry's survival share (see Evaluation and
RoundNumbers).

The settings are korvo's run parameters, named as its usage screen and
warriors' predefined constants name them, in lower case: rounds, coresize,
maxcycles, maxprocesses, maxlength, mindistance, pspacesize, icws88 and
extended (the extended dialect, korvo's -x). They are checked by korvo's own
rules; a refused value raises ValueError with korvo's message.
"""

import collections
import ctypes
import dataclasses
import os
import signal
import struct
import threading

from . import _native

_lib, library_path = _native.load()

__version__ = _lib.korvo_version().decode()

__all__ = ["assemble", "assemble_file", "battle", "evaluate", "evaluate_battles", "pair_seed",
           "Evaluation", "RoundNumbers", "Warrior", "Instruction", "BattleResult", "Error",
           "AssemblyError",
           "SETTINGS", "OPCODES", "MODIFIERS", "MODES", "library_path", "__version__"]

class Error(Exception):
    """A failure korvo reports that is neither a refused setting nor a warrior
    that did not assemble. `status` is korvo's status for it."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class AssemblyError(Error):
    """A warrior did not assemble. `diagnostics` holds everything korvo prints
    while assembling it: the errors, warnings and the summary."""

    def __init__(self, diagnostics, status=_native.ASSEMBLY):
        super().__init__(diagnostics.strip("\n"), status)
        self.diagnostics = diagnostics


def _fail(status, message):
    if status == _native.SETTINGS:
        raise ValueError(message.strip("\n"))
    if status == _native.ASSEMBLY:
        raise AssemblyError(message, status)
    if status == _native.NO_MEMORY:
        raise MemoryError(message.strip("\n"))
    raise Error(message.strip("\n"), status)


class _Handle:
    """Owns one C handle; destroyed when the last Python reference goes."""

    __slots__ = ("pointer", "_destroy")

    def __init__(self, pointer, destroy):
        if not pointer:
            raise MemoryError("Out of memory")
        self.pointer = pointer
        self._destroy = destroy

    def __del__(self):
        self._destroy(self.pointer)


def _field_names():
    names = []
    while True:
        name = _lib.korvo_field_name(len(names))
        if name is None:
            return tuple(name.decode() for name in names)
        names.append(name)


_FIELDS = _field_names()
_FIELD = {name: index for index, name in enumerate(_FIELDS)}

# The settings a caller names, as the C library names them, but for those
# battle() fills in itself (warriors, fixedseries, fixedposition) and threads,
# which only battle() takes.
SETTINGS = tuple(name for name in _FIELDS
                 if name not in ("warriors", "fixedseries", "fixedposition", "threads"))


def _defaults():
    handle = _Handle(_lib.korvo_settings_create(), _lib.korvo_settings_destroy)
    value = ctypes.c_int64()
    values = []
    for index in range(len(_FIELDS)):
        _lib.korvo_settings_get(handle.pointer, index, ctypes.byref(value))
        values.append(value.value)
    return tuple(values)


_DEFAULTS = _defaults()
_INT64 = (-(1 << 63), (1 << 63) - 1)
# What a warrior's assembly depends on: every field but how a match is placed and threaded.
_PLACEMENT = frozenset(("fixedseries", "fixedposition", "threads"))
_ASSEMBLY_FIELDS = tuple(i for i, name in enumerate(_FIELDS) if name not in _PLACEMENT)


def _integer(name, value):
    if not isinstance(value, int):
        raise TypeError("korvo: %s takes an integer, not %s" % (name, type(value).__name__))
    # Beyond 64 bits ctypes would wrap; any such value is refused as out of range.
    return min(max(int(value), _INT64[0]), _INT64[1])


def _values(settings, allowed, **fixed):
    """The full tuple of field values for these keyword settings."""
    values = list(_DEFAULTS)
    for name, value in settings.items():
        if name not in allowed:
            raise TypeError("korvo: unknown setting %r (known: %s)" % (name, ", ".join(allowed)))
        if value is not None:
            values[_FIELD[name]] = _integer(name, value)
    for name, value in fixed.items():
        values[_FIELD[name]] = value
    return tuple(values)


_settings_lock = threading.Lock()
_settings_cache = {}
_SETTINGS_CACHE_LIMIT = 64


def _settings(values, formula=None):
    """A checked C settings handle for these values (and score formula, korvo's
    -=), shared while cached (the C library only reads it)."""
    key = values if formula is None else (values, formula)
    with _settings_lock:
        handle = _settings_cache.get(key)
    if handle is not None:
        return handle
    handle = _Handle(_lib.korvo_settings_create(), _lib.korvo_settings_destroy)
    for index, value in enumerate(values):
        status = _lib.korvo_settings_set(handle.pointer, index, value)
        if status != _native.OK:
            _fail(status, _native.text(_lib.korvo_settings_error, handle.pointer))
    if formula is not None:
        if not isinstance(formula, str):
            raise TypeError("korvo: formula takes a str, not %s" % type(formula).__name__)
        raw = _native.encode(formula)
        _lib.korvo_settings_set_formula(handle.pointer, raw, len(raw))
    status = _lib.korvo_settings_check(handle.pointer)
    if status != _native.OK:
        _fail(status, _native.text(_lib.korvo_settings_error, handle.pointer))
    with _settings_lock:
        if len(_settings_cache) >= _SETTINGS_CACHE_LIMIT:
            _settings_cache.pop(next(iter(_settings_cache)))
        _settings_cache[key] = handle
    return handle


def _names(function, codes):
    return {code: function(code).decode() for code in codes if function(code) is not None}


# The words of the codes, as korvo's listing shows them.
_OPCODE_NAME = _names(_lib.korvo_opcode_name, range(32))
_MODIFIER_NAME = _names(_lib.korvo_modifier_name, range(8))
_MODE_NAME = _names(_lib.korvo_mode_name, range(8))
OPCODES = tuple(_OPCODE_NAME.values())
MODIFIERS = tuple(_MODIFIER_NAME.values())
MODES = tuple(_MODE_NAME.values())
_OPCODE_CODE = {name: code for code, name in _OPCODE_NAME.items()}
_MODIFIER_CODE = {name: code for code, name in _MODIFIER_NAME.items()}
_MODE_CODE = {name: code for code, name in _MODE_NAME.items()}


class Instruction(collections.namedtuple(
        "Instruction", ("opcode", "modifier", "a_mode", "a_value", "b_mode", "b_value"))):
    """One instruction of a warrior, as Warrior.instructions gives it and
    Warrior.from_instructions takes it (plain 6-tuples are taken too):

        Instruction("MOV", "I", "$", 0, "$", 1)    # MOV.I $0, $1

    opcode   -- a word of OPCODES ("MOV" ... "JMP"; "SEQ" ... "STP" need extended)
    modifier -- a word of MODIFIERS, or None: the one the assembler gives an
                instruction written without one (the only one icws88 allows)
    a_mode, b_mode   -- a character of MODES ("#$@<>"; "*{}" need extended)
    a_value, b_value -- integers; read back, as the core holds them
                        (0 .. coresize-1); when building, any integer, reduced
                        modulo the core size as the assembler does

    Words are taken in any case; the library's codes (integers) are taken too.
    """

    __slots__ = ()


def _code_of(kind, table, word, none=None):
    if word is None and none is not None:
        return none
    if isinstance(word, int) and not isinstance(word, bool):
        return min(max(word, -(1 << 31)), (1 << 31) - 1)  # out of range either way: the library says so
    if isinstance(word, str) and word.upper() in table:
        return table[word.upper()]
    raise ValueError("korvo: unknown %s %r (known: %s)" % (kind, word, " ".join(table)))


def _whole(name, value):
    if not isinstance(value, int):
        raise TypeError("korvo: %s takes an integer, not %s" % (name, type(value).__name__))
    return int(value)


def _value_in(value, coresize, what):
    # The library takes 32 bits; a larger number is reduced here as it would be there.
    return value if -(1 << 31) <= value < (1 << 31) else value % coresize


def _instruction_codes(instructions):
    """The instructions as tuples of codes (values as given), checked for shape."""
    codes = []
    for number, given in enumerate(instructions, 1):
        try:
            opcode, modifier, a_mode, a_value, b_mode, b_value = given
        except (TypeError, ValueError):
            raise TypeError("korvo: instruction %d is not an (opcode, modifier, a_mode, a_value, "
                            "b_mode, b_value) tuple: %r" % (number, given)) from None
        codes.append((_code_of("opcode", _OPCODE_CODE, opcode),
                      _code_of("modifier", _MODIFIER_CODE, modifier, _native.DEFAULT_MODIFIER),
                      _code_of("mode", _MODE_CODE, a_mode), _whole("a_value", a_value),
                      _code_of("mode", _MODE_CODE, b_mode), _whole("b_value", b_value)))
    return tuple(codes)


def _label(what, text):
    if text is None:
        return None
    if not isinstance(text, str):
        raise TypeError("korvo: %s takes a str, not %s" % (what, type(text).__name__))
    if "\0" in text:
        raise ValueError("korvo: a warrior's %s holds no NUL character" % what)
    return _native.encode(text)


def _build_handle(settings, coresize, code, start, name, author):
    array = (_native.INSTRUCTION * max(len(code), 1))(
        *[(op, mod, am, _value_in(av, coresize, "a_value"), bm, _value_in(bv, coresize, "b_value"))
          for op, mod, am, av, bm, bv in code])
    pointer = _lib.korvo_warrior_build(settings.pointer, array, len(code),
                                       _value_in(start, coresize, "start"),
                                       _label("name", name), _label("author", author))
    handle = _Handle(pointer, _lib.korvo_warrior_destroy)
    status = _lib.korvo_warrior_status(handle.pointer)
    if status != _native.OK:
        _fail(status, _native.text(_lib.korvo_warrior_error, handle.pointer))
    return handle


def _assembly_key(values):
    return tuple(values[i] for i in _ASSEMBLY_FIELDS)


class Warrior:
    """An assembled warrior, made by korvo.assemble() or korvo.assemble_file().

    name, author -- as its ;name and ;author lines give them
    length       -- its number of instructions
    listing      -- what korvo prints for it without -b: the program line,
                    the listing and a blank line
    diagnostics  -- what korvo printed while assembling it: its warnings and
                    their summary ("" when there were none)
    source       -- the path it was read from (assemble_file), or None for a
                    text (assemble)
    settings     -- the settings it was assembled for, as a dict
    instructions -- its code, a tuple of Instruction
    start        -- the place in it execution starts at (0 .. coresize-1;
                    past the code when korvo warned that it is)

    Warrior.from_instructions() builds one from a list of instructions,
    without source text.

    A battle under other settings (the number of warriors and of rounds
    included: warriors' constants see them) assembles it again from its
    source, once per set of settings, as korvo assembles every warrior for
    its run; a warrior built from instructions is built again from them.
    """

    _KEEP = 4  # assemblies for other settings kept per warrior

    def __init__(self, handle, values, source, text, code=None):
        self._lock = threading.Lock()
        self._handles = {_assembly_key(values): handle}
        self._first = _assembly_key(values)
        self._text = text
        self._code = code  # (codes, start, name, author) as given, for a built warrior
        self._instructions = None
        self.source = source
        self.settings = {name: values[_FIELD[name]] for name in SETTINGS + ("warriors",)}
        pointer = handle.pointer
        self.name = _native.text(_lib.korvo_warrior_name, pointer)
        self.author = _native.text(_lib.korvo_warrior_author, pointer)
        self.length = _lib.korvo_warrior_length(pointer)
        self.listing = _native.text(_lib.korvo_warrior_listing, pointer)
        self.diagnostics = _native.text(_lib.korvo_warrior_diagnostics, pointer)
        self.start = _lib.korvo_warrior_start(pointer)

    @classmethod
    def from_instructions(cls, instructions, start=0, name=None, author=None, **settings):
        """A warrior built from its instructions (Instruction objects or plain
        6-tuples, see Instruction) without source text; execution starts at
        instruction `start`. The settings are assemble's, and the code is
        checked against them as the assembler checks a source: at most
        maxlength instructions, only opcodes, modifiers and modes of the
        dialect ('88 rules under icws88), values and start reduced modulo the
        core size. name and author default to korvo's ("Unknown",
        "Anonymous"). Its listing is the one korvo prints for the same code.

        Raises AssemblyError with korvo's diagnostics when the code is
        refused, ValueError for a refused setting or an unknown word.
        """
        values = _values(settings, _ASSEMBLE_SETTINGS)
        handle = _settings(values)
        code = (_instruction_codes(instructions), _whole("start", start), name, author)
        return cls(_build_handle(handle, values[_FIELD["coresize"]], *code), values, None, None, code)

    @property
    def instructions(self):
        if self._instructions is None:
            pointer = self._handles[self._first].pointer
            array = (_native.INSTRUCTION * max(self.length, 1))()
            _lib.korvo_warrior_instructions(pointer, array, self.length)
            self._instructions = tuple(
                Instruction(_OPCODE_NAME[i.opcode], _MODIFIER_NAME[i.modifier], _MODE_NAME[i.a_mode],
                            i.a_value, _MODE_NAME[i.b_mode], i.b_value)
                for i in array[:self.length])
        return self._instructions

    def __repr__(self):
        return "<korvo.Warrior %r by %r, length %d>" % (self.name, self.author, self.length)

    def __reduce__(self):
        # Pickled as its source and settings (for a process pool, say): the
        # receiving process assembles it again, from the text it was given or
        # from the file it was read from, or builds it from its instructions.
        if self._code is not None:
            return (_build_again, (self._code, self.settings))
        return (_assemble_again, (self.source if self.source is not None else self._text,
                                  self.settings))

    def _handle_for(self, key, settings):
        with self._lock:
            handle = self._handles.get(key)
        if handle is not None:
            return handle
        if self._code is not None:
            handle = _build_handle(settings, key[_ASSEMBLY_FIELDS.index(_FIELD["coresize"])], *self._code)
        else:
            handle = _assemble_handle(settings, self.source, self._text)
        with self._lock:
            if len(self._handles) > self._KEEP:
                # Keep the first assembly: its attributes describe it.
                for old in list(self._handles):
                    if old != self._first:
                        del self._handles[old]
                        break
            self._handles[key] = handle
        return handle


def _assemble_handle(settings, path, text):
    if path is not None:
        pointer = _lib.korvo_assemble_file(settings.pointer, _native.encode(os.fspath(path)))
    else:
        pointer = _lib.korvo_assemble_text(settings.pointer, text, len(text), None)
    handle = _Handle(pointer, _lib.korvo_warrior_destroy)
    status = _lib.korvo_warrior_status(handle.pointer)
    if status != _native.OK:
        _fail(status, _native.text(_lib.korvo_warrior_error, handle.pointer))
    return handle


def _text(source):
    """A source text as the bytes korvo reads: str or bytes, never a path."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return bytes(source)
    if isinstance(source, str):
        return _native.encode(source)
    if isinstance(source, os.PathLike):
        raise TypeError("korvo: assemble takes a source text; a path goes to assemble_file")
    raise TypeError("korvo: a source text is a str or bytes, not %s" % type(source).__name__)


def _path(path):
    """A file's path as a str: a str, bytes or path-like object."""
    try:
        name = os.fspath(path)
    except TypeError:
        raise TypeError("korvo: a path is a str or a path-like object, not %s"
                        % type(path).__name__) from None
    return os.fsdecode(name)


def _source(warrior):
    """(path, text) of a warrior battle() is given instead of a Warrior: a
    path-like object is a file's path, a str or bytes its source text."""
    if isinstance(warrior, os.PathLike):
        return _path(warrior), None
    return None, _text(warrior)


_ASSEMBLE_SETTINGS = SETTINGS + ("warriors",)


def _assemble_again(source, settings):
    # Pickles hold the text as bytes and a file's path as a str.
    if isinstance(source, str):
        return assemble_file(source, **settings)
    return assemble(source, **settings)


def _build_again(code, settings):
    codes, start, name, author = code
    return Warrior.from_instructions(codes, start, name, author, **settings)


def _assembled(path, text, settings):
    values = _values(settings, _ASSEMBLE_SETTINGS)
    handle = _assemble_handle(_settings(values), path, text)
    return Warrior(handle, values, path, text)


def assemble(source, **settings):
    """Assembles a warrior from its source text and returns a Warrior.

    source is the text itself, a str or bytes, however short: it is never
    taken for a file's name (use assemble_file for that). The settings are
    those of the battles it is for (see the module's help), plus warriors,
    the number of warriors of those battles (2 by default): the warrior's
    predefined constants and ;assert lines see them.

    Raises AssemblyError (its diagnostics are what korvo prints) when the
    warrior does not assemble, ValueError when korvo refuses a setting and
    TypeError for a source that is no text.
    """
    return _assembled(None, _text(source), settings)


def assemble_file(path, **settings):
    """Assembles the warrior in the file at path (a str or path-like object)
    and returns a Warrior; the settings are assemble's.

    A file that cannot be read raises AssemblyError with korvo's message, as
    does a warrior that does not assemble.
    """
    return _assembled(_path(path), None, settings)


@dataclasses.dataclass(frozen=True)
class BattleResult:
    """The outcome of a battle, per warrior in the order given.

    rounds     -- rounds played
    wins       -- rounds it survived alone
    losses     -- rounds it died in
    ties       -- rounds it survived with others
    counters   -- korvo's 72 counters: [k] for k below the number of warriors
                  is the rounds it survived with k + 1 warriors alive at the
                  end, [warriors + n - 2] the rounds it died in with n alive
                  before it died
    koth_lines -- the lines `korvo -k` prints for this battle
    """

    rounds: int
    wins: tuple
    losses: tuple
    ties: tuple
    counters: tuple
    koth_lines: list


_local = threading.local()


def _match():
    # One match per thread: it keeps its cores from one battle to the next.
    handle = getattr(_local, "match", None)
    if handle is None:
        handle = _local.match = _Handle(_lib.korvo_match_create(), _lib.korvo_match_destroy)
    return handle


# threads is korvo's -j: threads for the rounds of this one battle (0: every
# core). The results are the same for every number of threads.
_BATTLE_SETTINGS = tuple(name for name in SETTINGS if name != "rounds") + ("threads",)


def battle(warriors, rounds=1, seed=None, fixed_series=False, fixed_position=None, **settings):
    """Battles the warriors and returns a BattleResult.

    warriors       -- Warrior objects, or source texts (str or bytes) and
                      path-like objects, assembled here; the first is korvo's
                      first file
    rounds         -- rounds to play (korvo's -r)
    seed           -- takes the place of the time of day that seeds korvo's
                      placement series (None: the time of day, as korvo)
    fixed_series   -- korvo's -f: the series seeded by the warriors' code
    fixed_position -- korvo's -F: the position of the second warrior
    settings       -- the other run parameters (see the module's help), and
                      threads, korvo's -j: threads for the rounds of this
                      battle (1 by default; 0: every core), which change
                      nothing in the result

    With the same warriors and settings and fixed placement the result is the
    one korvo prints. Raises ValueError when korvo refuses a setting, and
    AssemblyError when a warrior given as text or path, or one assembled for
    other settings, does not assemble for these.

    Called from the main thread, the battle is played on a worker thread and
    waited for in short slices, so that Ctrl-C is seen at once: the battle
    then starts no new round, the rounds under way end, and KeyboardInterrupt
    is raised; its `result` attribute holds the BattleResult of the rounds
    finished.
    """
    warriors = list(warriors)
    if seed is not None:
        seed = ctypes.c_int64(_integer("seed", seed))
    values = _values(settings, _BATTLE_SETTINGS,
                     rounds=_integer("rounds", rounds),
                     fixedseries=1 if fixed_series else 0,
                     fixedposition=0 if fixed_position is None
                     else _integer("fixed_position", fixed_position),
                     warriors=min(len(warriors), _native.WARRIOR_LIMIT + 1))
    handle = _settings(values)
    key = _assembly_key(values)
    held = [w._handle_for(key, handle) if isinstance(w, Warrior)
            else _assemble_handle(handle, *_source(w)) for w in warriors]
    pointers = (ctypes.c_void_p * max(len(held), 1))(*[h.pointer for h in held])
    match = _match()

    def play():
        return _lib.korvo_match_play(match.pointer, handle.pointer, pointers, len(held),
                                     ctypes.byref(seed) if seed is not None else None)

    try:
        status = _interruptibly(play, lambda: _lib.korvo_match_stop(match.pointer), "korvo-battle")
    except KeyboardInterrupt as interrupt:
        # The stop may have come after the play had ended: this match is not
        # played again, so that it cannot cut the next battle short.
        _local.match = None
        if getattr(interrupt, "returned", None) == _native.OK:
            interrupt.result = _result(match.pointer, _lib.korvo_match_warriors(match.pointer))
        raise
    if status != _native.OK:
        _fail(status, _native.text(_lib.korvo_match_error, match.pointer))
    return _result(match.pointer, len(held))


_SLICE = 0.05  # seconds between looks for a KeyboardInterrupt


def _interruptibly(call, stop, name):
    """call()'s value. On the main thread (the helper thread is called name), the only one Python raises
    KeyboardInterrupt in, call runs on a helper thread so that Ctrl-C is seen
    at once: then stop() is called, the call is waited for (a second Ctrl-C
    waits too: the rounds in play finish), and KeyboardInterrupt raised again
    with `returned`, what the call returned. Elsewhere call runs right here."""
    if threading.current_thread() is not threading.main_thread():
        return call()
    done, finished = [], threading.Event()

    def work():
        try:
            done.append(call())
        except BaseException as failure:  # raised again on the caller's thread
            done.append(failure)
        finally:
            finished.set()

    # A KeyboardInterrupt inside start() would leave unknown whether the
    # helper runs: Ctrl-C is held back until it does, then raised as it would
    # have been (a stop before the call has begun still stops it).
    helper = threading.Thread(target=work, name=name, daemon=True)
    handler = signal.getsignal(signal.SIGINT)
    held = []
    try:
        if callable(handler):
            signal.signal(signal.SIGINT, lambda number, frame: held.append((number, frame)))
        try:
            helper.start()
        finally:
            if callable(handler):
                signal.signal(signal.SIGINT, handler)
        if held:
            handler(*held[0])
        # An Event, not join(): a join cut short by KeyboardInterrupt may take
        # the thread for ended while it still plays.
        while not finished.wait(_SLICE):
            pass
    except KeyboardInterrupt as interrupt:
        if helper.ident is None:
            raise  # it came before the start: nothing plays
        stop()
        while not finished.is_set():
            try:
                finished.wait()
            except KeyboardInterrupt:
                pass
        if not isinstance(done[0], BaseException):
            interrupt.returned = done[0]
        raise
    if isinstance(done[0], BaseException):
        raise done[0]
    return done[0]


_COUNTERS = struct.Struct("=%di" % _native.COUNTERS)


def _result(match, count):
    buffer = (ctypes.c_int32 * _native.COUNTERS)()
    counters = []
    for w in range(count):
        _lib.korvo_match_counters(match, w, buffer)
        counters.append(_COUNTERS.unpack(buffer))
    # The counters' layout (see BattleResult) gives the outcome of each.
    wins = tuple(c[0] for c in counters)
    ties = tuple(sum(c[1:count]) for c in counters)
    losses = tuple(sum(c[count:2 * count - 1]) for c in counters)
    lines = [_native.text(_lib.korvo_match_koth_line, match, line)
             for line in range(_lib.korvo_match_koth_line_count(match))]
    return BattleResult(_lib.korvo_match_rounds_played(match), wins, losses, ties,
                        tuple(counters), lines)


# ---- Batches: a population in one call, on every core ----------------------

@dataclasses.dataclass(frozen=True)
class Evaluation:
    """The outcome of a batch: arrays of rows x columns entries, numpy arrays
    (int32) when numpy can be imported and not refused, else lists of rows.

    For evaluate() a row is a candidate and a column an opponent, every entry
    from the candidate's side; for a round robin (no opponents) both are the
    one list and the diagonal is 0; for evaluate_battles() a row is a battle
    and a column a warrior's place in it.

    wins, losses, ties -- rounds survived alone, died in, survived with others
    scores             -- the score korvo prints for it under the formula
                          (the hill score by default: 3 a win, 1 a tie in a pair)
    rounds             -- rounds played for it
    battles            -- battles in the batch; played -- of them, played in full

    With per_round=True (else both None):
    survival_share     -- per entry, floats: in each round played, the cycles
                          its warrior lived over the sum of the cycles every
                          warrior of its battle lived, averaged over those
                          rounds (0 when none was played). A score for battles
                          of three or more: a pair's round ends with the first
                          death, so both warriors of a pair have 1/2.
    per_round          -- a RoundNumbers: the rounds' numbers per battle
    """

    wins: object
    losses: object
    ties: object
    scores: object
    rounds: object
    battles: int
    played: int
    survival_share: object = None
    per_round: object = None


@dataclasses.dataclass(frozen=True)
class RoundNumbers:
    """What a batch evaluated with per_round=True counted: arrays of battles x
    rounds x warriors entries, numpy arrays (int32) of that shape when numpy
    can be imported and not refused, else lists [battle][round][place].

    The battle is its index in the batch: for evaluate() candidate *
    len(opponents) + opponent, place 0 the candidate and 1 the opponent (with
    numpy, reshape to (candidates, opponents, rounds, 2)); for a round robin
    of n warriors the k-th pair i < j in row order, place 0 warrior i; for
    evaluate_battles() the battle's place in the list. Rounds not played are 0.

    A cycle is one turn of every warrior alive at its start, as korvo-view
    counts it: a warrior lived to the cycle it lost its last process in (the
    first cycle is 1); one alive at the end lived the round's cycles.

    survived   -- 1: it had a process at the round's end
    cycles     -- cycles it lived
    processes  -- the most processes it held at once
    written    -- distinct cells its instructions wrote
    executed   -- distinct cells its processes executed: its coverage
    """

    survived: object
    cycles: object
    processes: object
    written: object
    executed: object


_numpy_module = None


def _numpy(wanted):
    global _numpy_module
    if wanted is False:
        return None
    if _numpy_module is None:
        try:
            import numpy
        except ImportError:
            if wanted:
                raise
            _numpy_module = False
        else:
            _numpy_module = numpy
    return _numpy_module or None


def pair_seed(seed, index):
    """The seed entry `index` of a batch seeded with `seed` is played with, so
    that korvo.battle(..., seed=pair_seed(seed, index)) plays it again: for
    evaluate() index = candidate * len(opponents) + opponent; for a round
    robin of n warriors i * n + j (i < j); for evaluate_battles() the battle's
    place in the list."""
    seed = _integer("seed", seed)
    if not -(1 << 31) <= seed < (1 << 31):
        raise ValueError("Seed must be in the range -2147483648 - 2147483647")
    return _lib.korvo_pair_seed(seed, _integer("index", index))


def _handles(warriors, key, handle):
    return [w._handle_for(key, handle) if isinstance(w, Warrior)
            else _assemble_handle(handle, *_source(w)) for w in warriors]


def _pointers(held):
    return (ctypes.c_void_p * max(len(held), 1))(*[h.pointer for h in held])


def _run(call, per_round=False):
    """Runs call(batch pointer), one C call for the whole batch with Python's
    lock released, and reads the arrays. On the main thread the call runs on
    a helper thread, so that Ctrl-C is seen at once: the batch is stopped
    (rounds in play finish), and KeyboardInterrupt raised, carrying
    battles_played and battles."""
    batch = _Handle(_lib.korvo_batch_create(), _lib.korvo_batch_destroy)
    if per_round:
        _lib.korvo_batch_count_rounds(batch.pointer, 1)
    try:
        status = _interruptibly(lambda: call(batch.pointer), lambda: _lib.korvo_batch_stop(batch.pointer),
                                "korvo-batch")
    except KeyboardInterrupt as interrupt:
        interrupt.battles_played = _lib.korvo_batch_played(batch.pointer)
        interrupt.battles = _lib.korvo_batch_battle_count(batch.pointer)
        raise
    if status != _native.OK:
        _fail(status, _native.text(_lib.korvo_batch_error, batch.pointer))
    return batch


def _evaluation(batch, numpy):
    rows, columns = ctypes.c_int32(), ctypes.c_int32()
    _lib.korvo_batch_shape(batch.pointer, ctypes.byref(rows), ctypes.byref(columns))
    rows, columns = rows.value, columns.value
    arrays = [_read_array(batch, lambda p, out, n, which=which: _lib.korvo_batch_array(p, which, out, n),
                          ctypes.c_int32, (rows, columns), numpy)
              for which in range(len(_native.BATCH_ARRAYS))]
    counted = {}
    battles, rounds, warriors = ctypes.c_int64(), ctypes.c_int32(), ctypes.c_int32()
    _lib.korvo_batch_round_shape(batch.pointer, ctypes.byref(battles), ctypes.byref(rounds),
                                 ctypes.byref(warriors))
    if warriors.value:
        counted["survival_share"] = _shares(batch, rows, columns, numpy)
        counted["per_round"] = _round_numbers(batch, battles.value, rounds.value, warriors.value, numpy)
    return Evaluation(*arrays, battles=_lib.korvo_batch_battle_count(batch.pointer),
                      played=_lib.korvo_batch_played(batch.pointer), **counted)


def _shares(batch, rows, columns, numpy):
    return _read_array(batch, _lib.korvo_batch_survival_share, ctypes.c_double, (rows, columns), numpy)


def _round_numbers(batch, battles, rounds, warriors, numpy):
    return RoundNumbers(*[_read_array(batch, lambda p, out, n, which=which: _lib.korvo_batch_round_array(p, which, out, n),
                                      ctypes.c_int32, (battles, rounds, warriors), numpy)
                          for which in range(len(_native.ROUND_ARRAYS))])


def _read_array(batch, fill, ctype, shape, numpy):
    """One of the batch's arrays, filled by the C call fill: a numpy array of
    that shape when numpy is there, else nested lists."""
    entries = 1
    for size in shape:
        entries *= size
    buffer = (ctype * max(entries, 1))()
    status = fill(batch.pointer, buffer, entries)
    if status != _native.OK:
        _fail(status, _native.text(_lib.korvo_batch_error, batch.pointer))
    if numpy is not None:
        return numpy.frombuffer(buffer, dtype=numpy.dtype(ctype), count=entries).reshape(shape).copy()
    return _nested(buffer[:entries], shape)


def _nested(flat, shape):
    if len(shape) == 1:
        return flat
    step = len(flat) // shape[0] if shape[0] else 0
    return [_nested(flat[i * step:(i + 1) * step], shape[1:]) for i in range(shape[0])]


# In a batch, threads share out the battles (each battle is played on one).
_BATCH_SETTINGS = tuple(name for name in SETTINGS if name != "rounds")


def _batch_values(warriors, rounds, fixed_series, fixed_position, settings):
    return _values(settings, _BATCH_SETTINGS,
                   rounds=_integer("rounds", rounds),
                   fixedseries=1 if fixed_series else 0,
                   fixedposition=0 if fixed_position is None
                   else _integer("fixed_position", fixed_position),
                   warriors=warriors)


def _batch_seed(seed, threads):
    seed, threads = _integer("seed", seed), _integer("threads", threads)
    return seed, min(max(threads, -(1 << 31)), (1 << 31) - 1)


def evaluate(candidates, opponents=None, rounds=1, seed=0, threads=0, fixed_series=False,
             fixed_position=None, formula=None, numpy=None, first_row=0, per_round=False,
             **settings):
    """Battles every candidate against every opponent (or, without opponents,
    every pair of the candidates once: a round robin) in one call, on
    `threads` threads (0: every core), and returns an Evaluation.

    Entry (c, o) is the battle korvo.battle([candidates[c], opponents[o]],
    rounds=rounds, seed=pair_seed(seed, index)) plays, whatever the number of
    threads; with fixed_series (korvo's -f) or fixed_position (-F) the seed
    plays no part and it is what `korvo -f -k` prints. formula is korvo's -=
    score formula ("(W*W-1)/S", the hill score, by default). numpy: None for
    numpy arrays when numpy can be imported, False for lists, True to require
    numpy. first_row: the candidates are rows first_row, first_row + 1 ...
    of a larger population with these opponents, so that a population cut
    into chunks of rows (on a cluster, say) gets the whole batch's seeds.
    per_round: also count every round (the Evaluation's per_round and
    survival_share); the rounds are then played to their last turn by the
    simulator's counting variant, and the other arrays are the same. The
    other settings are the module's (see its help).

    Ctrl-C stops the batch once the rounds in play are over and raises
    KeyboardInterrupt, whose battles_played and battles say how far it got.
    """
    candidates = list(candidates)
    np = _numpy(numpy)
    seed, threads = _batch_seed(seed, threads)
    values = _batch_values(2, rounds, fixed_series, fixed_position, settings)
    handle = _settings(values, formula)
    key = _assembly_key(values)
    first = _handles(candidates, key, handle)
    first_pointers = _pointers(first)
    first_row = _integer("first_row", first_row)
    if opponents is None:
        if first_row:
            raise TypeError("korvo: first_row is for candidates against opponents, not a round robin")
        batch = _run(lambda b: _lib.korvo_batch_round_robin(
            b, handle.pointer, first_pointers, len(first), seed, threads), per_round)
    else:
        second = _handles(list(opponents), key, handle)
        second_pointers = _pointers(second)
        batch = _run(lambda b: _lib.korvo_batch_pairs(
            b, handle.pointer, first_pointers, len(first), second_pointers, len(second), seed,
            first_row * len(second), threads), per_round)
    return _evaluation(batch, np)


def evaluate_battles(battles, rounds=1, seed=0, threads=0, fixed_series=False, fixed_position=None,
                     formula=None, numpy=None, first_row=0, per_round=False, **settings):
    """Plays a list of battles, each a list of the same number of warriors, in
    one call on `threads` threads (0: every core), and returns an Evaluation
    with a row per battle and a column per place. Battle b is what
    korvo.battle(battles[b], rounds=rounds, seed=pair_seed(seed, b)) plays.
    The arguments are evaluate()'s."""
    battles = [list(b) for b in battles]
    size = len(battles[0]) if battles else 2
    for b in battles:
        if len(b) != size:
            raise ValueError("The settings are for %d warriors, the match has %d" % (size, len(b)))
    np = _numpy(numpy)
    seed, threads = _batch_seed(seed, threads)
    values = _batch_values(min(size, _native.WARRIOR_LIMIT + 1), rounds, fixed_series,
                           fixed_position, settings)
    handle = _settings(values, formula)
    key = _assembly_key(values)
    held = _handles([w for b in battles for w in b], key, handle)
    pointers = _pointers(held)
    batch = _run(lambda b: _lib.korvo_batch_battles(
        b, handle.pointer, pointers, len(battles), size, seed, _integer("first_row", first_row),
        threads), per_round)
    return _evaluation(batch, np)
