#include "base/copy_bytes.h"
#include "base/fill_in.h"
#include "streams/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "base/shift_jis.h"
#include "system/system.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kConsoleReadAhead = 4096;
// The number of UTF-8 as a Windows code page (CP_UTF8).
constexpr unsigned kUtf8CodePage = 65001;

struct Connection {
  int unit = 0;
  std::string name;  // as shown: trailing blanks removed
  Handle handle = kNoHandle;
  Access access = Access::kReadWrite;
  FileIdentity identity;
  bool console = false;
  // Standard output on a terminal that shows UTF-8: the program's own
  // texts go to it as UTF-8.
  bool utf8_terminal = false;
  bool buffered = false;
  bool tail_mark = false;
  // What the short ways of writing a record may take, set by Settle from
  // the facts above whenever one of them changes: the stream hands each
  // record over at once (not buffered, no old bytes to cut, may be
  // written), or a record may go straight into its block (buffered, no
  // old bytes to cut, may be written).
  bool hands_over = false;
  bool into_block = false;
  // The block that gathers buffered output, left uninitialized: only the
  // part that output fills is ever touched. A file's is given at its first
  // write, so that a data file, which is only read, has none, and the
  // result file takes the memory that the mark-data file read through.
  std::unique_ptr<char[]> block;
  std::size_t block_size = 0;
  std::size_t used = 0;
  std::int64_t position = 0;  // bytes written so far, held ones included
  // A record and its ending, for unbuffered output: a buffer that only
  // grows, its room in record_room.
  std::unique_ptr<char[]> record;
  std::size_t record_room = 0;
  std::unique_ptr<ByteInput> input;
};

void Settle(Connection& c) {
  const bool writes = !c.tail_mark && c.access != Access::kRead;
  c.hands_over = writes && !c.buffered;
  c.into_block = writes && c.buffered;
}

// The system the streams were connected on.
System* the_system = nullptr;

// Console input with its read-ahead: bytes typed or piped are consumed line
// by line, and what one read took ahead stays for the next.
struct ConsoleInput {
  Handle handle = kNoHandle;
  std::array<char, kConsoleReadAhead> buffer;
  std::size_t next = 0;
  std::size_t end = 0;
  bool ended = false;
  // A line ended by CR whose next byte had not arrived yet: an LF that comes
  // next belongs to that line end. Waiting for it there would keep a program
  // that typed the CR waiting for the prompt.
  bool after_cr = false;

  static constexpr int kEnd = -1;

  int Peek() {
    if (next == end) {
      if (ended) return kEnd;
      const std::ptrdiff_t got =
          the_system->Read(handle, buffer.data(), buffer.size());
      // A refused read counts as the end of input.
      if (got <= 0) {
        ended = true;
        return kEnd;
      }
      next = 0;
      end = static_cast<std::size_t>(got);
    }
    return static_cast<unsigned char>(buffer[next]);
  }
  int Take() {
    const int c = Peek();
    if (c != kEnd) ++next;
    return c;
  }

  // Ends a line at a CR: its LF, if one follows, is consumed with it.
  void EndLineAtCr() {
    after_cr = next == end;
    if (!after_cr && Peek() == '\n') Take();
  }

  // Called at the start of each read.
  void ConsumeLineFeedAfterCr() {
    if (!after_cr) return;
    after_cr = false;
    if (Peek() == '\n') Take();
  }
};

// One entry per unit number, up to the highest.
constexpr std::size_t kUnitSlots =
    std::max({kMarkDataUnit, kResultUnit, kRosterUnit, kConsoleInput, kConsoleOutput}) + 1;
std::array<std::unique_ptr<Connection>, kUnitSlots> connections;
ConsoleInput console_input;

Connection* Find(int unit) {
  if (unit < 0 || unit >= static_cast<int>(connections.size())) return nullptr;
  return connections[unit].get();
}

[[noreturn]] void Fail(const Connection& c, std::string message,
                       Statement where) {
  throw RuntimeFailure(c.unit, c.name, std::move(message), where);
}

// The block of a file closed (kBlockSize + 1 bytes, as a read-ahead block
// needs), kept for the next file that needs one, to read ahead through or
// to gather output in: its pages are made already, so that the result file
// gathers its rows in the pages the mark data was read through.
std::unique_ptr<char[]> spare_block;

std::unique_ptr<char[]> TakeBlock() {
  if (spare_block != nullptr) return std::move(spare_block);
  return std::unique_ptr<char[]>(new char[kBlockSize + 1]);
}

void GiveBlock(Connection& c) {
  c.block = TakeBlock();
  c.block_size = kBlockSize;
}

// Writes out the block. A refusal drops the held bytes and is returned.
bool Flush(Connection& c, std::string* error) {
  if (c.used == 0) return true;
  const std::size_t size = c.used;
  c.used = 0;
  return the_system->Write(c.handle, c.block.get(), size, error) || c.console;
}

// Room for a record of `size` bytes with its ending in c.record.
[[gnu::noinline]] void GrowRecord(Connection& c, std::size_t size) {
  const std::size_t room = std::max<std::size_t>({size, 2 * c.record_room, 256});
  c.record.reset(new char[room]);
  c.record_room = room;
}

void Deliver(Connection& c, std::string_view bytes, Statement where) {
  if (bytes.empty()) return;
  std::string error;
  if (c.used + bytes.size() > c.block_size) {
    if (!Flush(c, &error)) Fail(c, error, where);
  }
  if (bytes.size() >= c.block_size) {
    if (!the_system->Write(c.handle, bytes.data(), bytes.size(), &error) &&
        !c.console) {
      Fail(c, error, where);
    }
  } else {
    std::memcpy(c.block.get() + c.used, bytes.data(), bytes.size());
    c.used += bytes.size();
  }
}

// Copies `bytes`, and with `end_record` the record ending, into the room
// left in the block.
[[gnu::always_inline]] inline void CopyIntoBlock(Connection& c, std::string_view bytes,
                                                 bool end_record) {
  char* const at = c.block.get() + c.used;
  CopyBytes(at, bytes.data(), bytes.size());
  if (end_record) {
    at[bytes.size()] = kRecordEnding[0];
    at[bytes.size() + 1] = kRecordEnding[1];
  }
  c.used += bytes.size() + (end_record ? kRecordEnding.size() : 0);
}

// Returns the stream written to, null when `unit` has none.
[[gnu::always_inline]] inline Connection* Put(int unit, std::string_view bytes, bool end_record,
                                              Statement where) {
  Connection* c = Find(unit);
  if (c == nullptr) return nullptr;
  if (c->access == Access::kRead) {
    Fail(*c, std::string(texts::kCannotWriteReadOnly), where);
  }
  const std::size_t total = bytes.size() + (end_record ? kRecordEnding.size() : 0);
  c->position += static_cast<std::int64_t>(total);
  if (c->buffered) {
    if (c->block_size == 0) GiveBlock(*c);
    // A record that fits the room left in the block, its ending included,
    // is copied in as one piece: Deliver would copy its two pieces there
    // too, with no write (at equal room it could write a whole block at
    // once, so that goes to Deliver).
    if (c->used + total < c->block_size) {
      CopyIntoBlock(*c, bytes, end_record);
      return c;
    }
    Deliver(*c, bytes, where);
    if (end_record) Deliver(*c, kRecordEnding, where);
    return c;
  }
  // Handed over whole, in one piece, before the call returns. A console
  // that refuses it does not end the run.
  if (total > c->record_room) GrowRecord(*c, total);
  char* const record = c->record.get();
  CopyBytes(record, bytes.data(), bytes.size());
  if (end_record) {
    record[bytes.size()] = kRecordEnding[0];
    record[bytes.size() + 1] = kRecordEnding[1];
  }
  std::string error;
  if (!the_system->Write(c->handle, record, total, &error) && !c->console) {
    Fail(*c, error, where);
  }
  return c;
}

// The end of an output statement on `c`, which held old bytes: they are
// cut behind what this run has written so far.
void CutBehindOutput(Connection& c, Statement where) {
  std::string error;
  if (!Flush(c, &error) || !the_system->Cut(c.handle, c.position, &error)) {
    Fail(c, error, where);
  }
  c.tail_mark = false;
  Settle(c);
}

std::string OpenFailureMessage(const OpenResult& result,
                               std::string_view name) {
  switch (result.error) {
    case OpenError::kMissing:
      return FillIn(texts::kFileDoesNotExist, name);
    case OpenError::kDenied:
      return FillIn(texts::kPermissionDenied, name);
    case OpenError::kIsDirectory:
      return FillIn(texts::kIsADirectory, name);
    default:
      return result.description;
  }
}

std::ptrdiff_t FillFromHandle(void* context, char* buffer, std::size_t capacity) {
  const auto* c = static_cast<const Connection*>(context);
  return the_system->Read(c->handle, buffer, capacity);
}

void ConnectConsoleOutput(Handle output) {
  auto out = std::make_unique<Connection>();
  out->unit = kConsoleOutput;
  out->name = texts::kStdoutName;
  out->handle = output;
  out->access = Access::kWrite;
  out->console = true;
  out->buffered = the_system->FactsOf(output).regular;
  out->utf8_terminal = !out->buffered && the_system->ShowsUtf8(output);
  if (out->buffered) GiveBlock(*out);
  Settle(*out);
  connections[kConsoleOutput] = std::move(out);
}

}  // namespace

std::string_view TrimTrailingBlanks(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view()
                                        : bytes.substr(0, last + 1);
}

void ConnectConsole(System& system) {
  ConnectConsoleTo(system, system.StandardInput(), system.StandardOutput());
}

void ConnectConsoleTo(System& system, Handle input, Handle output) {
  the_system = &system;
  connections = {};
  console_input = ConsoleInput();
  console_input.handle = input;
  auto in = std::make_unique<Connection>();
  in->unit = kConsoleInput;
  in->name = texts::kStdinName;
  in->handle = console_input.handle;
  in->access = Access::kRead;
  in->console = true;
  Settle(*in);
  connections[kConsoleInput] = std::move(in);
  ConnectConsoleOutput(output);
}

bool NameExists(std::string_view name) {
  const std::string_view shown = TrimTrailingBlanks(name);
  if (shown.find('\0') != std::string_view::npos) return false;
  return the_system->IdentityOfName(std::string(shown), TypedNameCodePage()).known;
}

void OpenStream(int unit, std::string_view name, OpenStatus status,
                Statement where) {
  const std::string shown(TrimTrailingBlanks(name));
  // A NUL byte ends a name for the system, which would open the file named
  // by the bytes before it: the name designates no file at all.
  if (shown.find('\0') != std::string::npos) {
    throw RuntimeFailure(unit, "", FillIn(texts::kFileDoesNotExist, shown), where);
  }
  // Every name the program opens was typed at the console or is made of a
  // typed one and letters of its own (the result file), or is the default
  // roster name in ASCII: it is read in the code page of the typed lines.
  const unsigned code_page = TypedNameCodePage();
  // The name's identity, asked of the system only when another file is
  // open to compare it with.
  std::optional<FileIdentity> identity;
  for (const auto& other : connections) {
    if (other == nullptr || other->console || other->unit == unit) continue;
    if (!identity) identity = the_system->IdentityOfName(shown, code_page);
    const bool same = identity->known && other->identity.known
                          ? *identity == other->identity
                          : other->name == shown;
    if (same) {
      throw RuntimeFailure(unit, "", std::string(texts::kAlreadyOpened), where);
    }
  }

    const bool create = status == OpenStatus::kUnknown;
  Access access = Access::kReadWrite;
  OpenResult opened = the_system->Open(shown, code_page, access, create);
  if (opened.error == OpenError::kDenied ||
      opened.error == OpenError::kReadOnlyFs) {
    access = Access::kRead;
    opened = the_system->Open(shown, code_page, access, create);
    if (opened.error == OpenError::kDenied) {
      access = Access::kWrite;
      opened = the_system->Open(shown, code_page, access, create);
    }
  }
  if (opened.error != OpenError::kNone) {
    throw RuntimeFailure(unit, "", OpenFailureMessage(opened, shown), where);
  }

  // Memory refused from here on releases the file before it goes up: no
  // handle is left that no stream holds.
  std::unique_ptr<Connection> c;
  try {
    c = std::make_unique<Connection>();
    c->unit = unit;
    c->name = shown;
    c->handle = opened.handle;
    c->access = access;
    const FileFacts facts = the_system->FactsOf(opened.handle);
    c->identity = facts.identity;
    c->buffered = facts.regular;
    c->tail_mark = facts.size > 0;
    Settle(*c);
    if (access != Access::kWrite) {
      c->input = std::make_unique<ByteInput>(&FillFromHandle, c.get(), kBlockSize);
    }
  } catch (const std::bad_alloc&) {
    the_system->Close(opened.handle, nullptr);
    throw;
  }
  connections[unit] = std::move(c);
}

void CloseStream(int unit, Statement where) {
  Connection* c = Find(unit);
  if (c == nullptr || c->console) return;
  std::string error;
  bool ok = Flush(*c, &error);
  // Another run on the same file (a second window, a double click twice)
  // may have written behind what this one wrote: a file this run wrote to
  // is cut at the end of its own bytes, so that the last run to close it
  // leaves exactly what it wrote.
  if (ok && c->buffered && c->position > 0) {
    ok = the_system->CutIfLonger(c->handle, c->position, &error);
  }
  std::string close_error;
  if (!the_system->Close(c->handle, &close_error) && ok) {
    ok = false;
    error = close_error;
  }
  std::unique_ptr<Connection> gone = std::move(connections[unit]);
  if (spare_block == nullptr) {
    spare_block = gone->block != nullptr ? std::move(gone->block)
                  : gone->input != nullptr ? gone->input->ReleaseBlock()
                                           : nullptr;
  }
  if (!ok) Fail(*gone, error, where);
}

void WriteRecord(int unit, std::string_view bytes, Statement where) {
  Put(unit, bytes, true, where);
}

void HoldRecord(int unit, std::string_view bytes, Statement where) {
  Put(unit, bytes, false, where);
}

bool ShowsUtf8(int unit) {
  const Connection* c = Find(unit);
  return c != nullptr && c->utf8_terminal;
}

void EndOutputStatement(int unit, Statement where) {
  Connection* c = Find(unit);
  if (c != nullptr && c->tail_mark) CutBehindOutput(*c, where);
}

namespace {

[[gnu::noinline]] void PutAndCut(int unit, std::string_view bytes, bool hold, Statement where) {
  Connection* c = Put(unit, bytes, !hold, where);
  if (c != nullptr && c->tail_mark) CutBehindOutput(*c, where);
}

}  // namespace

void EndStatementRecord(int unit, std::string_view bytes, bool hold, Statement where) {
  // A whole record for a new disk file (a result file's row or line), as
  // most are, that fits the room left in the block: what Put does for it,
  // in a few steps. Everything else takes the way of Put and the cut.
  Connection* c = Find(unit);
  if (c != nullptr && c->into_block && !hold) {
    const std::size_t total = bytes.size() + kRecordEnding.size();
    if (c->used + total < c->block_size) {
      c->position += static_cast<std::int64_t>(total);
      CopyIntoBlock(*c, bytes, true);
      return;
    }
  }
  PutAndCut(unit, bytes, hold, where);
}

namespace {

// What the system said of the last refused write of a record that its
// ending followed: kept, so that a record written costs no text made.
std::string refused_write;

[[gnu::noinline]] [[noreturn]] void FailRefusedWrite(const Connection& c, Statement where) {
  Fail(c, std::move(refused_write), where);
}

}  // namespace

void EndStatementRecordFollowed(int unit, std::string_view bytes, Statement where) {
  // As EndStatementRecord, with no copy of the record for a stream that
  // hands records over at once, and one copy of the record and its ending
  // for a block with room for them. Everything else takes the way of Put
  // and the cut.
  Connection* const c = Find(unit);
  if (c != nullptr && (c->hands_over || c->into_block)) {
    const std::size_t total = bytes.size() + kRecordEnding.size();
    if (c->hands_over) {
      c->position += static_cast<std::int64_t>(total);
      if (!the_system->Write(c->handle, bytes.data(), total, &refused_write) && !c->console) {
        FailRefusedWrite(*c, where);
      }
      return;
    }
    if (c->used + total < c->block_size) {
      c->position += static_cast<std::int64_t>(total);
      CopyBytes(c->block.get() + c->used, bytes.data(), total);
      c->used += total;
      return;
    }
  }
  PutAndCut(unit, bytes, false, where);
}

namespace {

// EndStatementRecordFollowedOnBoth as the two calls.
[[gnu::noinline]] void EndOnEach(int first, int second, std::string_view bytes,
                                 const Statement& where) {
  EndStatementRecordFollowed(first, bytes, where);
  EndStatementRecordFollowed(second, bytes, where);
}

}  // namespace

void EndStatementRecordFollowedOnBoth(int first, int second, std::string_view bytes,
                                      const Statement& where) {
  // The console handing records over at once, then a new disk file whose
  // block has room for the record, as in the lines of the duplicate
  // report: the record copied into the block, then handed to the console,
  // whose refusal ends nothing, so that its write is the last step and
  // the call returns from the system's write straight to the report.
  // Neither stream is the other; the system sees the same calls in the
  // same order as by the two calls. Anything else takes the two calls.
  Connection* const c = Find(first);
  Connection* const d = Find(second);
  const std::size_t total = bytes.size() + kRecordEnding.size();
  if (c != nullptr && c->hands_over && c->console && d != nullptr && d->into_block &&
      d->used + total < d->block_size && total > 16 && total <= 128) {
    d->position += static_cast<std::int64_t>(total);
    CopyBySixteen(d->block.get() + d->used, bytes.data(), total);
    d->used += total;
    c->position += static_cast<std::int64_t>(total);
    the_system->Write(c->handle, bytes.data(), total, &refused_write);
    return;
  }
  EndOnEach(first, second, bytes, where);
}

char* StatementRoom(int unit, std::size_t size) {
  Connection* c = Find(unit);
  if (c == nullptr || !c->into_block || c->used + size + kRecordEnding.size() >= c->block_size) {
    return nullptr;
  }
  return c->block.get() + c->used;
}

StatementsRoom RoomForStatements(int unit) {
  Connection* c = Find(unit);
  if (c == nullptr || !c->into_block) return {};
  return {c->block.get() + c->used, c->block_size - c->used};
}

void EndStatementsInRoom(int unit, std::size_t length) {
  Connection& c = *Find(unit);
  c.used += length;
  c.position += static_cast<std::int64_t>(length);
}

void EndStatementInRoom(int unit, std::size_t length) {
  Connection& c = *Find(unit);
  char* const end = c.block.get() + c.used + length;
  end[0] = kRecordEnding[0];
  end[1] = kRecordEnding[1];
  const std::size_t total = length + kRecordEnding.size();
  c.used += total;
  c.position += static_cast<std::int64_t>(total);
}


namespace {

// ReadLine into `field`, and into `whole` when it is given.
void TakeLine(NameField& field, TypedLine* whole, Statement where) {
  field.bytes.fill(' ');
  if (whole != nullptr) whole->size = 0;
  const auto keep = [whole](int c) {
    if (whole != nullptr && whole->size < whole->bytes.size()) {
      whole->bytes[whole->size++] = static_cast<char>(c);
    }
  };
  console_input.ConsumeLineFeedAfterCr();
  std::size_t taken = 0;
  bool any = false;
  for (;;) {
    const int c = console_input.Take();
    if (c == ConsoleInput::kEnd) {
      if (!any) Fail(*connections[kConsoleInput], std::string(texts::kEndOfFile), where);
      return;
    }
    any = true;
    if (c == '\n') return;
    if (c == '\r') {
      console_input.EndLineAtCr();
      return;
    }
    field.bytes[taken++] = static_cast<char>(c);
    keep(c);
    if (taken == field.bytes.size()) {
      // The rest of an over-long line stays out of the field, its LF
      // consumed too; `whole` keeps it. A CR there does not end the line;
      // one at its end (before the LF or the end of input) is the line
      // end's own.
      bool held_cr = false;
      for (int rest = console_input.Take(); rest != ConsoleInput::kEnd && rest != '\n';
           rest = console_input.Take()) {
        if (held_cr) keep('\r');
        held_cr = rest == '\r';
        if (!held_cr) keep(rest);
      }
      return;
    }
  }
}

}  // namespace

void ReadLine(NameField& field, Statement where) { TakeLine(field, nullptr, where); }

void ReadLine(NameField& field, TypedLine& whole, Statement where) {
  TakeLine(field, &whole, where);
}

void SkipLine(Statement where) {
  console_input.ConsumeLineFeedAfterCr();
  for (;;) {
    const int c = console_input.Take();
    if (c == '\n') return;
    if (c == ConsoleInput::kEnd) {
      Fail(*connections[kConsoleInput], std::string(texts::kEndOfFile), where);
    }
  }
}

unsigned TypedNameCodePage() {
  return the_system->TypedNameCodePage(console_input.handle);
}

bool LastLineReadIsUtf8() {
  if (TypedNameCodePage() == kUtf8CodePage) return true;
  const Connection* out = Find(kConsoleOutput);
  return out != nullptr && out->utf8_terminal;
}

std::string ShiftJisOfLastLineRead(std::string_view bytes) {
  return LastLineReadIsUtf8() ? ShiftJisOfUtf8(bytes) : std::string(bytes);
}

ByteInput* InputOf(int unit) {
  Connection* c = Find(unit);
  if (c == nullptr || c->input == nullptr) return nullptr;
  // The block of a file closed before, if there is one, to read through.
  if (spare_block != nullptr) c->input->UseBlock(spare_block);
  return c->input.get();
}

std::optional<RuntimeFailure> CloseAllStreams(Statement where) {
  std::optional<RuntimeFailure> first;
  bool memory_refused = false;
  for (int unit : {kMarkDataUnit, kResultUnit, kRosterUnit}) {
    try {
      CloseStream(unit, where);
    } catch (RuntimeFailure& failure) {
      // Moved, not copied: keeping it takes no memory.
      if (!first) first.emplace(std::move(failure));
    } catch (const std::bad_alloc&) {
      // The other files are completed all the same.
      memory_refused = true;
    }
  }
  if (Connection* out = Find(kConsoleOutput)) Flush(*out, nullptr);
  if (memory_refused) throw std::bad_alloc();
  return first;
}

}  // namespace kestravoln
