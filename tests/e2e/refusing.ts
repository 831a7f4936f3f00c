// A pass-through over the stand that refuses one named call once with a given text, as a
// backend failing at the worst moment would; every other call reaches the stand.
import type { Backend, Reply } from './backend';

export interface Refusing extends Backend {
  // `name` is a command's name or, for `registry_edit`, its edit's op.
  refuseOnce(name: string, text: string): void;
}

function callName(cmd: string, args: unknown): string[] {
  const edit = cmd === 'registry_edit' ? (args as { edit?: { op?: unknown } } | null)?.edit : undefined;
  return typeof edit?.op === 'string' ? [cmd, edit.op] : [cmd];
}

export function refusing(stand: Backend): Refusing {
  const armed = new Map<string, string>();
  return {
    commands: stand.commands,
    calls: stand.calls,
    onEvent: (handler) => stand.onEvent(handler),
    close: () => stand.close(),
    refuseOnce(name, text) {
      armed.set(name, text);
    },
    invoke(cmd, args): Promise<Reply> {
      const name = callName(cmd, args).find((n) => armed.has(n));
      if (name === undefined) return stand.invoke(cmd, args);
      const text = armed.get(name)!;
      armed.delete(name);
      // Logged like any other call, so that counts see what the page sent.
      const now = performance.now();
      stand.commands.push(cmd);
      stand.calls.push({ name: cmd, args: args ?? {}, start: now, end: now });
      return Promise.resolve({ err: text });
    },
  };
}
