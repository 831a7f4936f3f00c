import { useState } from 'preact/hooks';
import { Button, type ButtonProps } from './Button';

export type ConfirmButtonProps = Omit<ButtonProps, 'onClick'> & {
  onConfirm: () => void;
  confirmText?: string;
};

// The first click arms it, the second acts; leaving it with the pointer or the focus disarms.
export function ConfirmButton({ onConfirm, confirmText = 'Удалить?', variant, size, icon, children, onMouseLeave, onBlur, ...rest }: ConfirmButtonProps) {
  const [armed, setArmed] = useState(false);
  const disarm = () => setArmed(false);
  return (
    <Button
      {...rest}
      variant={armed ? 'danger' : variant}
      size={armed && size === 'icon' ? 'sm' : size}
      icon={armed ? undefined : icon}
      onClick={() => {
        if (!armed) return setArmed(true);
        setArmed(false);
        onConfirm();
      }}
      onMouseLeave={(e) => {
        disarm();
        onMouseLeave?.(e);
      }}
      onBlur={(e) => {
        disarm();
        onBlur?.(e);
      }}
    >
      {armed ? confirmText : children}
    </Button>
  );
}
