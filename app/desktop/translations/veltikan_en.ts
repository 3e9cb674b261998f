<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>QGnomeTheme</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Veltikan</name>
    <message>
        <source>Введите любое целое число от 0 до 10000000</source>
        <translation>Enter any whole number from 0 to 10000000</translation>
    </message>
    <message>
        <source>Пьеса %1</source>
        <translation>Piece %1</translation>
    </message>
    <message>
        <source>Lost the sound device; looking for it again
(%1)</source>
        <translation>Lost the sound device; looking for it again
(%1)</translation>
    </message>
    <message>
        <source>Cannot open the sound device: %1</source>
        <translation>Cannot open the sound device: %1</translation>
    </message>
    <message>
        <source>Другое число…</source>
        <translation>Another number…</translation>
    </message>
    <message>
        <source>Случайное число</source>
        <translation>Random number</translation>
    </message>
    <message>
        <source>Недавние</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>Избранное</source>
        <translation>Favourites</translation>
    </message>
    <message>
        <source>Сохранить пьесу…</source>
        <translation>Save the piece…</translation>
    </message>
    <message>
        <source>Копировать число</source>
        <translation>Copy the number</translation>
    </message>
    <message>
        <source>В избранное</source>
        <translation>Add to favourites</translation>
    </message>
    <message>
        <source>Убрать из избранного</source>
        <translation>Remove from favourites</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Сохранить пьесу</source>
        <translation>Save the piece</translation>
    </message>
    <message>
        <source>Папка:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>Имя файла:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Тип файла:</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>«%1» уже есть. Заменить?</source>
        <translation>“%1” already exists. Replace it?</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Сколько записать:</source>
        <translation>How much to save:</translation>
    </message>
    <message>
        <source>&amp;Вся пьеса (%1)</source>
        <translation>The &amp;whole piece (%1)</translation>
    </message>
    <message>
        <source>&amp;Минут:</source>
        <translation>&amp;Minutes:</translation>
    </message>
    <message>
        <source>%1 сохраняется в «%2»
%3 из %4</source>
        <translation>Saving %1 to “%2”
%3 of %4</translation>
    </message>
    <message>
        <source>Не удалось сохранить «%1»: %2</source>
        <translation>Could not save “%1”: %2</translation>
    </message>
    <message>
        <source>Остановить через…</source>
        <translation>Stop after…</translation>
    </message>
    <message>
        <source>15 минут</source>
        <translation>15 minutes</translation>
    </message>
    <message>
        <source>30 минут</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>45 минут</source>
        <translation>45 minutes</translation>
    </message>
    <message>
        <source>60 минут</source>
        <translation>60 minutes</translation>
    </message>
    <message>
        <source>90 минут</source>
        <translation>90 minutes</translation>
    </message>
    <message>
        <source>Не останавливать</source>
        <translation>Don’t stop</translation>
    </message>
    <message>
        <source>Остановится через %1</source>
        <translation>Stops in %1</translation>
    </message>
    <message>
        <source>О пьесе…</source>
        <translation>About the piece…</translation>
    </message>
    <message>
        <source>О пьесе</source>
        <translation>About the piece</translation>
    </message>
    <message>
        <source>Длина цикла: %1</source>
        <translation>Cycle length: %1</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
