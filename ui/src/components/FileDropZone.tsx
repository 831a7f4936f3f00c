import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { Button } from './Button';
import { cx } from './cx';
import { Icon } from './icons';

export interface FileDropZoneProps {
  accept: string;
  onFiles: (files: File[]) => void;
  busy?: boolean;
  title: ComponentChildren;
  hint?: ComponentChildren;
  action?: string;
}

function carriesFiles(e: DragEvent): boolean {
  return [...(e.dataTransfer?.types ?? [])].includes('Files');
}

export function FileDropZone({ accept, onFiles, busy = false, title, hint, action = 'Выбрать файлы' }: FileDropZoneProps) {
  const [over, setOver] = useState(false);
  const zone = useRef<HTMLDivElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const latest = useRef({ busy, onFiles });
  latest.current = { busy, onFiles };

  const deliver = (list: FileList | ArrayLike<File> | null | undefined) => {
    const files = list ? Array.from(list) : [];
    if (files.length > 0 && !latest.current.busy) latest.current.onFiles(files);
  };
  const choose = () => {
    if (!busy) chooser.current?.click();
  };

  useEffect(() => {
    const el = zone.current!;
    const onEnter = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      setOver(true);
    };
    const onOver = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = latest.current.busy ? 'none' : 'copy';
    };
    const onLeave = (e: DragEvent) => {
      if (!(e.relatedTarget instanceof Node && el.contains(e.relatedTarget))) setOver(false);
    };
    const onDrop = (e: DragEvent) => {
      e.preventDefault();
      setOver(false);
      deliver(e.dataTransfer?.files);
    };
    const pairs = [['dragenter', onEnter], ['dragover', onOver], ['dragleave', onLeave], ['drop', onDrop]] as const;
    for (const [name, f] of pairs) el.addEventListener(name, f);
    return () => {
      for (const [name, f] of pairs) el.removeEventListener(name, f);
    };
  }, []);

  return (
    <div
      ref={zone}
      class={cx('dropzone', over && 'dropzone-over', busy && 'dropzone-busy')}
      aria-busy={busy}
      onClick={(e) => {
        // The button opens the chooser itself.
        if (!(e.target instanceof Element && e.target.closest('button'))) choose();
      }}
    >
      <Icon name="upload" size={16} class="dropzone-icon" />
      <div class="dropzone-title">{title}</div>
      {hint !== undefined && <div class="dropzone-hint">{hint}</div>}
      <Button size="sm" disabled={busy} onClick={choose}>{action}</Button>
      <input
        ref={chooser}
        type="file"
        multiple
        accept={accept}
        hidden
        onChange={(e) => {
          const input = e.currentTarget;
          deliver(input.files);
          // Cleared, so that choosing the same file again is a change too.
          input.value = '';
        }}
      />
    </div>
  );
}
