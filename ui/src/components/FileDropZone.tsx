import type { ComponentChildren } from 'preact';
import { useRef, useState } from 'preact/hooks';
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

export function FileDropZone({ accept, onFiles, busy = false, title, hint, action = 'Выбрать файлы' }: FileDropZoneProps) {
  const [over, setOver] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);

  const deliver = (list: FileList | null | undefined) => {
    const files = list ? [...list] : [];
    if (files.length > 0) onFiles(files);
  };
  const choose = () => {
    if (!busy) chooser.current?.click();
  };
  const carriesFiles = (e: DragEvent) => e.dataTransfer?.types.includes('Files') ?? false;

  return (
    <div
      class={cx('dropzone', over && 'dropzone-over', busy && 'dropzone-busy')}
      aria-busy={busy}
      onClick={(e) => {
        // The button opens the chooser itself.
        if (!(e.target instanceof Element && e.target.closest('button'))) choose();
      }}
      onDragEnter={(e) => {
        if (!carriesFiles(e)) return;
        e.preventDefault();
        setOver(true);
      }}
      onDragOver={(e) => {
        if (!carriesFiles(e)) return;
        e.preventDefault();
        if (e.dataTransfer) e.dataTransfer.dropEffect = busy ? 'none' : 'copy';
      }}
      onDragLeave={(e) => {
        if (!(e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget))) setOver(false);
      }}
      onDrop={(e) => {
        e.preventDefault();
        setOver(false);
        if (!busy) deliver(e.dataTransfer?.files);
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
          if (!busy) deliver(input.files);
          // Cleared, so that choosing the same file again is a change too.
          input.value = '';
        }}
      />
    </div>
  );
}
