// A pass-through over the stand that answers one named call once with a given reply, as a
// backend whose data changed between two calls would; every other call reaches the stand.
import type { Backend, Reply } from './backend';

export interface Substituting extends Backend {
  // The next call of `cmd` whose arguments `match` accepts gets `reply`.
  answerOnce(cmd: string, reply: Reply, match?: (args: unknown) => boolean): void;
}

export function substituting(stand: Backend): Substituting {
  const armed = new Map<string, { reply: Reply; match: (args: unknown) => boolean }>();
  return {
    commands: stand.commands,
    calls: stand.calls,
    onEvent: (handler) => stand.onEvent(handler),
    close: () => stand.close(),
    answerOnce(cmd, reply, match = () => true) {
      armed.set(cmd, { reply, match });
    },
    invoke(cmd, args): Promise<Reply> {
      const entry = armed.get(cmd);
      if (entry === undefined || !entry.match(args)) return stand.invoke(cmd, args);
      armed.delete(cmd);
      // Logged like any other call, so that counts see what the page sent.
      const now = performance.now();
      stand.commands.push(cmd);
      stand.calls.push({ name: cmd, args: args ?? {}, start: now, end: now });
      return Promise.resolve(entry.reply);
    },
  };
}
