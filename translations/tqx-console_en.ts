<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>bridge::BridgeLink</name>
    <message>
        <source>USB连接失败</source>
        <translation>The USB connection failed</translation>
    </message>
</context>
<context>
    <name>core</name>
    <message>
        <source>初始文本第%1行超过%2个字符，发送文本框只载入到该行第%2个字符为止，其后%3个字符未载入</source>
        <translation>Line %1 of the initial text is longer than %2 characters: the text box holds it up to character %2; the %3 characters after it were not loaded</translation>
    </message>
    <message>
        <source>初始文本超过%1行，发送文本框只载入了前%1行，其后%2个字符未载入</source>
        <translation>The initial text has more than %1 lines: the text box holds the first %1; the %2 characters after them were not loaded</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>这不是普通文件</source>
        <translation>this is not a regular file</translation>
    </message>
    <message>
        <source>文件中没有第 %1 块（共 %2 块）</source>
        <translation>the file has no block %1 (it has %2)</translation>
    </message>
    <message>
        <source>第 %1–%2 行：这个文件按 UTF-16 读出，请用编辑器查看</source>
        <translation>lines %1–%2: this file is read as UTF-16; look at it in an editor</translation>
    </message>
    <message>
        <source>文件在读出记录之后变了</source>
        <translation>the file changed after the record was read</translation>
    </message>
</context>
<context>
    <name>core::ConsoleController</name>
    <message>
        <source>初始文本文件%1有%2字节，超过%3 MiB的上限，未读取</source>
        <translation>The initial text file %1 has %2 bytes, more than the limit of %3 MiB; it was not read</translation>
    </message>
    <message>
        <source>无法读取或创建初始文本文件%1：%2</source>
        <translation>The initial text file %1 could not be read or created: %2</translation>
    </message>
    <message>
        <source>%1字节：这是每次发送的最大文本字节长度（不含帧头的5字节）！长文本请在F320中直接测试！目前F320最多仅能缓存此字节数！大于此字节数需分包发送，但通讯握手需20ms，大于帧与帧之间的最短间隔时间8ms，不可测试！</source>
        <translation>%1 bytes: this is the longest text a frame can carry (without the 5 bytes of the frame head)! Test long texts on the F320 directly! The F320 can hold no more than this many bytes! More would have to be sent in pieces, but the handshake takes 20 ms, longer than the shortest gap of 8 ms between frames: it cannot be tested!</translation>
    </message>
    <message>
        <source>请输入大于等于1的整数</source>
        <translation>Enter a whole number of 1 or more</translation>
    </message>
    <message>
        <source>内部连续播放中，剩余 %1 秒</source>
        <translation>Continuous playback running, %1 s left</translation>
    </message>
    <message>
        <source>内部连续播放已结束，倒计时剩余 %1 秒</source>
        <translation>Continuous playback ended, %1 s left on the countdown</translation>
    </message>
    <message>
        <source>内部测试第%1阶段：%2（第 %3/%4 步），本轮还需 %5 秒</source>
        <extracomment>%2 is what the test did last, as in &quot;发送暂停命令&quot;</extracomment>
        <translation>Internal test, phase %1: %2 (step %3 of %4), %5 s left in this cycle</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>串口不存在或被占用,若电脑没有串口，请使用USB转串口设备</source>
        <translation>The serial port does not exist or is in use. If the computer has no serial port, use a USB serial adapter</translation>
    </message>
    <message>
        <source>格式不匹配，不是16进制数值</source>
        <translation>The bytes do not match the format: they are not hex values</translation>
    </message>
    <message>
        <source>编码太长：一帧最多容纳65533个字节，无法添加命令头</source>
        <translation>Too many bytes: a frame holds at most 65533 bytes, no head can be added</translation>
    </message>
    <message>
        <source>编码太长：一帧最多可发送32767个字节</source>
        <translation>Too many bytes: a frame carries at most 32767 bytes</translation>
    </message>
    <message>
        <source>合成将发送 %1 个文本字节（超出一帧，截取前 %2 个字符），%3 个字符无法用所选编码表示</source>
        <translation>Synthesize will send %1 text bytes (more than a frame: the first %2 characters are taken); %3 characters have no form in the chosen encoding</translation>
    </message>
    <message>
        <source>合成将发送 %1 个文本字节（超出一帧，截取前 %2 个字符）</source>
        <translation>Synthesize will send %1 text bytes (more than a frame: the first %2 characters are taken)</translation>
    </message>
    <message>
        <source>合成将发送 %1 个文本字节，%2 个字符无法用所选编码表示</source>
        <translation>Synthesize will send %1 text bytes; %2 characters have no form in the chosen encoding</translation>
    </message>
    <message>
        <source>合成将发送 %1 个文本字节</source>
        <translation>Synthesize will send %1 text bytes</translation>
    </message>
    <message>
        <source>初始文本文件%1是文件夹，不是普通文件，未读取</source>
        <translation>The initial text file %1 is a folder, not a regular file; it was not read</translation>
    </message>
    <message>
        <source>初始文本文件%1是命名管道，不是普通文件，未读取</source>
        <translation>The initial text file %1 is a named pipe (FIFO), not a regular file; it was not read</translation>
    </message>
    <message>
        <source>初始文本文件%1是字符设备，不是普通文件，未读取</source>
        <translation>The initial text file %1 is a character device, not a regular file; it was not read</translation>
    </message>
    <message>
        <source>初始文本文件%1是块设备，不是普通文件，未读取</source>
        <translation>The initial text file %1 is a block device, not a regular file; it was not read</translation>
    </message>
    <message>
        <source>初始文本文件%1是套接字，不是普通文件，未读取</source>
        <translation>The initial text file %1 is a socket, not a regular file; it was not read</translation>
    </message>
    <message>
        <source>初始文本文件%1是特殊文件，不是普通文件，未读取</source>
        <translation>The initial text file %1 is a special file, not a regular file; it was not read</translation>
    </message>
    <message>
        <source>发送欢迎语句</source>
        <translation>welcome sentence sent</translation>
    </message>
    <message>
        <source>发送多音字语句</source>
        <translation>polyphone sentence sent</translation>
    </message>
    <message>
        <source>发送混合语句</source>
        <translation>mixed sentence sent</translation>
    </message>
    <message>
        <source>发送停止命令</source>
        <translation>stop command sent</translation>
    </message>
    <message>
        <source>发送暂停命令</source>
        <translation>pause command sent</translation>
    </message>
    <message>
        <source>发送恢复命令</source>
        <translation>resume command sent</translation>
    </message>
    <message>
        <source>发送待机命令</source>
        <translation>standby command sent</translation>
    </message>
    <message>
        <source>发送唤醒命令</source>
        <translation>wake-up command sent</translation>
    </message>
    <message>
        <source>发送阶段标记1</source>
        <translation>phase marker 1 sent</translation>
    </message>
    <message>
        <source>发送阶段标记2</source>
        <translation>phase marker 2 sent</translation>
    </message>
    <message>
        <source>发送阶段标记3</source>
        <translation>phase marker 3 sent</translation>
    </message>
    <message>
        <source>发送阶段标记4</source>
        <translation>phase marker 4 sent</translation>
    </message>
    <message>
        <source>发送阶段标记5</source>
        <translation>phase marker 5 sent</translation>
    </message>
    <message>
        <source>载入演示文本</source>
        <translation>demonstration text loaded</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>text synthesized</translation>
    </message>
    <message>
        <source>串口%1被一个已结束的进程（PID %2）留下的锁文件%3占用；删除它即可再用此串口：sudo rm %3</source>
        <translation>The serial port %1 is held by the lock file %3, left by a process that has ended (PID %2); remove it to use the port again: sudo rm %3</translation>
    </message>
    <message>
        <source>USB桥 %1，已连接</source>
        <translation>USB bridge %1, connected</translation>
    </message>
    <message>
        <source>USB桥：未找到</source>
        <translation>USB bridge: not found</translation>
    </message>
</context>
<context>
    <name>core::FolderLock</name>
    <message>
        <source>锁文件是符号链接</source>
        <translation>the lock file is a symbolic link</translation>
    </message>
    <message>
        <source>锁文件不是普通文件</source>
        <translation>the lock file is not a regular file</translation>
    </message>
    <message>
        <source>锁文件反复被删除</source>
        <translation>the lock file was removed again and again</translation>
    </message>
</context>
<context>
    <name>core::LogJournal</name>
    <message>
        <source>%1.lock：%2</source>
        <translation>%1.lock: %2</translation>
    </message>
    <message>
        <source>LOG.txt：%1</source>
        <translation>LOG.txt: %1</translation>
    </message>
</context>
<context>
    <name>core::LogSave</name>
    <message>
        <source>工作记录未能保存到%1：%2</source>
        <translation>The work log could not be saved to %1: %2</translation>
    </message>
</context>
<context>
    <name>core::RegularFile</name>
    <message>
        <source>是符号链接，不跟随</source>
        <translation>a symbolic link, not followed</translation>
    </message>
    <message>
        <source>是文件夹，不是普通文件</source>
        <translation>a folder, not a regular file</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>是硬链接（另有文件名），不使用</source>
        <translation>a hard link (the file has other names), not used</translation>
    </message>
</context>
<context>
    <name>core::RememberedSettings</name>
    <message>
        <source>设置文件%1是指向不存在文件的链接，未读取，本次运行的设置不会保存</source>
        <translation>The settings file %1 is a link to nothing; it was not read, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>无法读取设置文件%1：%2，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 could not be read: %2; the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1已损坏，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is damaged; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1只读，更改的设置未保存</source>
        <translation>The settings file %1 is read-only: the changed settings were not saved</translation>
    </message>
    <message>
        <source>无法保存设置文件%1，更改的设置未保存</source>
        <translation>The settings file %1 could not be written: the changed settings were not saved</translation>
    </message>
    <message>
        <source>设置文件%1是文件夹，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is a folder, not a regular file; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1是命名管道，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is a named pipe (FIFO), not a regular file; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1是字符设备，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is a character device, not a regular file; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1是块设备，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is a block device, not a regular file; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1是套接字，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is a socket, not a regular file; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1是特殊文件，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存</source>
        <translation>The settings file %1 is a special file, not a regular file; it was not read, the defaults are used, and this run&apos;s settings will not be saved</translation>
    </message>
    <message>
        <source>设置文件%1未能写入，这项更改未保存：%2</source>
        <translation>The settings file %1 could not be written: this change was not saved: %2</translation>
    </message>
</context>
<context>
    <name>core::SaveTarget</name>
    <message>
        <source>这是文件夹，不是普通文件</source>
        <translation>this is a folder, not a regular file</translation>
    </message>
    <message>
        <source>这不是普通文件（是命名管道、设备或套接字），未写入</source>
        <translation>this is not a regular file (a FIFO, a device or a socket); nothing was written</translation>
    </message>
</context>
<context>
    <name>core::SerialPort</name>
    <message>
        <source>COM%1 → %2，%3 波特，已打开</source>
        <translation>COM%1 → %2, %3 baud, open</translation>
    </message>
    <message>
        <source>COM%1 → %2，%3 波特，设备已断开，等待重新连接</source>
        <translation>COM%1 → %2, %3 baud, device gone, waiting for it to come back</translation>
    </message>
    <message>
        <source>COM%1 → %2，%3 波特，设备已断开，请重新选择端口</source>
        <translation>COM%1 → %2, %3 baud, device gone, choose the port again</translation>
    </message>
    <message>
        <source>COM%1 → %2，%3 波特，已关闭</source>
        <translation>COM%1 → %2, %3 baud, closed</translation>
    </message>
    <message>
        <source>无对应设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>本帧未发出：串口未打开（COM%1 无对应设备）</source>
        <translation>This frame was not sent: the serial port is not open (COM%1 has no device)</translation>
    </message>
    <message>
        <source>本帧未发出：串口未打开（%1：被其他程序占用）</source>
        <translation>This frame was not sent: the serial port is not open (%1: another program is using it)</translation>
    </message>
    <message>
        <source>本帧未发出：串口未打开（%1：%2）</source>
        <translation>This frame was not sent: the serial port is not open (%1: %2)</translation>
    </message>
    <message>
        <source>本帧未发出：串口未打开（设备已断开：%1）</source>
        <translation>This frame was not sent: the serial port is not open (the device went away: %1)</translation>
    </message>
    <message>
        <source>本帧未发出：串口未打开</source>
        <translation>This frame was not sent: the serial port is not open</translation>
    </message>
</context>
<context>
    <name>core::WorkLog</name>
    <message>
        <source>工作记录无法写入%1（%2）。
本次工作记录已保存到：%3</source>
        <translation>The work log could not be written to %1 (%2).
This run&apos;s work log was saved to: %3</translation>
    </message>
    <message>
        <source>工作记录无法写入%1（%2），也无法另存（%3）。本次工作记录未能保存。</source>
        <translation>The work log could not be written to %1 (%2), nor saved elsewhere (%3). This run&apos;s work log was not saved.</translation>
    </message>
    <message>
        <source>无备用目录</source>
        <translation>no other folder</translation>
    </message>
    <message>
        <source>上次运行未正常关闭，其工作记录（%1 字节）已从日志备份补写到LOG.txt；当时磁盘已满，有记录未能写入备份，补写的工作记录不完整</source>
        <translation>The last run did not close properly: its work log (%1 bytes) was added to LOG.txt from the journal; the disk was full then, so some lines never reached the journal and the recovered log is incomplete</translation>
    </message>
    <message>
        <source>上次运行未正常关闭，其工作记录（%1 字节）已从日志备份补写到LOG.txt</source>
        <translation>The last run did not close properly: its work log (%1 bytes) was added to LOG.txt from the journal</translation>
    </message>
    <message>
        <source>上次运行未正常关闭，正在从日志备份补写其工作记录到LOG.txt</source>
        <translation>The last run did not close properly: its work log is being added to LOG.txt from the journal</translation>
    </message>
    <message>
        <source>工作记录备份文件%1无法使用：%2</source>
        <translation>The journal %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>另一个控制台正在使用此文件夹，本次工作记录只在关闭时写入LOG.txt</source>
        <translation>Another console uses this folder: this run&apos;s work log goes to LOG.txt only when it closes</translation>
    </message>
    <message>
        <source>工作文件夹%1不是文件夹，本次工作记录没有备份</source>
        <translation>The working folder %1 is not a folder: this run keeps no journal</translation>
    </message>
    <message>
        <source>工作文件夹%1不存在，本次工作记录没有备份</source>
        <translation>The working folder %1 does not exist: this run keeps no journal</translation>
    </message>
    <message>
        <source>工作记录备份无法写入（%1），磁盘有空间后补写</source>
        <translation>The journal cannot be written (%1); it is completed once the disk has room</translation>
    </message>
    <message>
        <source>工作记录备份已补写完整</source>
        <translation>The journal is complete again</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>reading failed</translation>
    </message>
    <message>
        <source>工作记录备份文件%1不是普通文件，未读取也未改动；本次不保留工作记录备份</source>
        <translation>The journal %1 is not a regular file; it was neither read nor changed, and this run keeps no journal</translation>
    </message>
    <message>
        <source>工作记录备份文件%1是符号链接，不跟随，未读取也未改动；本次不保留工作记录备份</source>
        <translation>The journal %1 is a symbolic link, not followed; it was neither read nor changed, and this run keeps no journal</translation>
    </message>
    <message>
        <source>工作记录备份文件%1是文件夹，不是普通文件，未读取也未改动；本次不保留工作记录备份</source>
        <translation>The journal %1 is a folder, not a regular file; it was neither read nor changed, and this run keeps no journal</translation>
    </message>
    <message>
        <source>工作记录备份文件%1是硬链接（另有文件名），不使用，未读取也未改动；本次不保留工作记录备份</source>
        <translation>The journal %1 is a hard link (the file has other names), not used; it was neither read nor changed, and this run keeps no journal</translation>
    </message>
</context>
<context>
    <name>session::ChipStatus</name>
    <message>
        <source>芯片：未知</source>
        <translation>Chip: unknown</translation>
    </message>
    <message>
        <source>芯片：空闲</source>
        <translation>Chip: idle</translation>
    </message>
    <message>
        <source>芯片：播音中 %1 秒</source>
        <translation>Chip: speaking %1 s</translation>
    </message>
    <message>
        <source>芯片：暂停</source>
        <translation>Chip: paused</translation>
    </message>
    <message>
        <source>芯片：待机</source>
        <translation>Chip: standby</translation>
    </message>
    <message>
        <source>芯片：无应答</source>
        <translation>Chip: no answer</translation>
    </message>
    <message>
        <source>上一帧：尚无应答</source>
        <translation>Last frame: no answer yet</translation>
    </message>
    <message>
        <source>上一帧：接收失败</source>
        <translation>Last frame: refused</translation>
    </message>
    <message>
        <source>上一帧：无应答</source>
        <translation>Last frame: no answer</translation>
    </message>
    <message>
        <source>上一帧：接收 %1 ms</source>
        <translation>Last frame: accepted in %1 ms</translation>
    </message>
    <message>
        <source>上一帧：已接收</source>
        <translation>Last frame: accepted</translation>
    </message>
    <message>
        <source>，播音 %1 秒</source>
        <translation>, spoke %1 s</translation>
    </message>
    <message>
        <source>，播音未结束</source>
        <translation>, still speaking</translation>
    </message>
</context>
<context>
    <name>sim::PtyChip</name>
    <message>
        <source>虚拟芯片无法发声，按估计计时
虚拟芯片无法发声：%1。它不出声地说话，时长按估计。</source>
        <translation>The virtual chip cannot speak aloud and times its speech by estimate
The virtual chip cannot speak aloud: %1. It speaks silently, for as long as estimated.</translation>
    </message>
</context>
<context>
    <name>sim::SimulatedBridge</name>
    <message>
        <source>USB桥上的虚拟芯片无法发声，按估计计时
USB桥上的虚拟芯片无法发声：%1。它不出声地说话，时长按估计。</source>
        <translation>The virtual chip on the USB bridge cannot speak aloud and times its speech by estimate
The virtual chip on the USB bridge cannot speak aloud: %1. It speaks silently, for as long as estimated.</translation>
    </message>
</context>
<context>
    <name>speech::Voice</name>
    <message>
        <source>虚拟芯片无法合成语音
虚拟芯片无法合成语音：%1</source>
        <translation>The virtual chip cannot synthesize speech
The virtual chip cannot synthesize speech: %1</translation>
    </message>
    <message>
        <source>WAV文件未能完整写出
%1</source>
        <translation>A WAV file was not written whole
%1</translation>
    </message>
    <message>
        <source>WAV文件已到格式上限，续写下一个文件
%1</source>
        <translation>A WAV file reached the limit of its format; the next file goes on
%1</translation>
    </message>
    <message>
        <source>无声音输出，虚拟芯片无声计时
没有声音服务器：虚拟芯片不出声地说话，按听得见时的长短计时，照常回答空闲。</source>
        <translation>No sound output: the virtual chip times its speech silently
No sound server: the virtual chip speaks silently, for as long as it would be heard, and reports idle as usual.</translation>
    </message>
    <message>
        <source>声音服务器断开，虚拟芯片无声计时
声音服务器在播音时断开：这句话其余部分无声计时，照常回答空闲；服务器回来后，下一句又有声音。</source>
        <translation>The sound server went away: the virtual chip times its speech silently
The sound server went away during speech: the rest of this sentence is timed silently and idle is reported as usual; once the server is back, the next sentence is heard again.</translation>
    </message>
    <message>
        <source>另一个虚拟芯片正在发声，本芯片无声计时
一个进程同一时间只有一个虚拟芯片发声：另一个芯片说话时，本芯片无声计时，照常回答空闲。</source>
        <translation>Another virtual chip is speaking: this chip times its speech silently
Only one virtual chip of a process is heard at a time: while the other one speaks, this chip times its speech silently and reports idle as usual.</translation>
    </message>
</context>
<context>
    <name>text::Encoder</name>
    <message>
        <source>您目前选择的编码是Big5或Unicode（见界面右下角的编码选择）！ 找不到GBKToBig5AndUnicode.dat文件！ 无法解析文件编码！ 请选择GBK编码，再合成！</source>
        <translation>The chosen encoding is Big5 or Unicode (see Encoding at the bottom right of the window), and GBKToBig5AndUnicode.dat was not found: the text cannot be converted. Choose GBK, then synthesize again.</translation>
    </message>
    <message>
        <source>您目前选择的编码是Big5或Unicode（见界面右下角的编码选择）！ GBKToBig5AndUnicode.dat文件已损坏！ 无法解析文件编码！ 请选择GBK编码，再合成！</source>
        <translation>The chosen encoding is Big5 or Unicode (see Encoding at the bottom right of the window), and GBKToBig5AndUnicode.dat is damaged: the text cannot be converted. Choose GBK, then synthesize again.</translation>
    </message>
</context>
<context>
    <name>ui::Form1</name>
    <message>
        <source>Korvena-TQX2740语音合成芯片-PC端演示程序 V3.0</source>
        <translation>Korvena TQX2740 speech synthesis chip – PC demo console V3.0</translation>
    </message>
    <message>
        <source>发送文本--（PC默认为GBK编码格式）</source>
        <translation>Text to send (the PC uses GBK by default)</translation>
    </message>
    <message>
        <source>发送文本</source>
        <translation>Text to send</translation>
    </message>
    <message>
        <source>插入</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>按姓名处理</source>
        <translation>Read as names</translation>
    </message>
    <message>
        <source>读标点符号</source>
        <translation>Read punctuation</translation>
    </message>
    <message>
        <source>1读成&quot;幺&quot;</source>
        <translation>Read 1 as &quot;yao&quot;</translation>
    </message>
    <message>
        <source>背景音乐:</source>
        <translation>Background music:</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>&amp;Synthesize</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>&amp;Resume</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>&amp;Query</translation>
    </message>
    <message>
        <source>唤醒</source>
        <translation>&amp;Wake up</translation>
    </message>
    <message>
        <source>STANDBY</source>
        <translation>Standb&amp;y</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>&amp;Clear</translation>
    </message>
    <message>
        <source>合成所选文本（未选时合成全部文本）。快捷键：Ctrl+Enter</source>
        <translation>Synthesize the selected text (all of it when nothing is selected). Key: Ctrl+Enter</translation>
    </message>
    <message>
        <source>停止播放。快捷键：Esc</source>
        <translation>Stop speaking. Key: Esc</translation>
    </message>
    <message>
        <source>缓存存储</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>起始区段</source>
        <translation>Segment</translation>
    </message>
    <message>
        <source>缓存播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>重播次数</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>工作记录：</source>
        <translation>Work log:</translation>
    </message>
    <message>
        <source>加&quot;0x&quot;显示</source>
        <translation>0&amp;x</translation>
    </message>
    <message>
        <source>回传解释</source>
        <translation>&amp;Interpret</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Ti&amp;mes</translation>
    </message>
    <message>
        <source>发送编码--（用户自已自由定义要发送的16进制编码）（可测试任意编码格式）（格式严格匹配，格式为：2位16进制数值+1个空格符）</source>
        <translation>Bytes to send (any hex bytes of your own, in any encoding; strictly two hex digits and one space each)</translation>
    </message>
    <message>
        <source>发送编码</source>
        <translation>Bytes to send</translation>
    </message>
    <message>
        <source>直接播放</source>
        <translation>Send &amp;as typed</translation>
    </message>
    <message>
        <source>添加命令头播放(自动)</source>
        <translation>Send with a &amp;frame head (automatic)</translation>
    </message>
    <message>
        <source>清空发送区</source>
        <translation>Clear the &amp;bytes</translation>
    </message>
    <message>
        <source>编码选择：</source>
        <translation>E&amp;ncoding:</translation>
    </message>
    <message>
        <source>Unicode小头</source>
        <translation>Unicode little-endian</translation>
    </message>
    <message>
        <source>Unicode大头</source>
        <translation>Unicode big-endian</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>内部USB(SPI)</source>
        <translation>USB (SPI)</translation>
    </message>
    <message>
        <source>端口号</source>
        <translation>P&amp;ort</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>&amp;Line speed</translation>
    </message>
    <message>
        <source>波特率%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>同时发送</source>
        <translation>Send together</translation>
    </message>
    <message>
        <source>输出方式选择</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>DA输出</source>
        <translation>DA output</translation>
    </message>
    <message>
        <source>PWM 输出(默认)</source>
        <translation>PWM output (default)</translation>
    </message>
    <message>
        <source>输出方式设置</source>
        <translation>Set output</translation>
    </message>
    <message>
        <source>TTS属性</source>
        <translation>Speech</translation>
    </message>
    <message>
        <source>发音人</source>
        <translation>&amp;Voice</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Vol&amp;ume</translation>
    </message>
    <message>
        <source>语调</source>
        <translation>Pitc&amp;h</translation>
    </message>
    <message>
        <source>语速</source>
        <translation>Sp&amp;eed</translation>
    </message>
    <message>
        <source>控制标记恢复默认值[d]</source>
        <translation>Reset mar&amp;ks [d]</translation>
    </message>
    <message>
        <source>其它</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>清空--工作记录</source>
        <translation>Clear the work lo&amp;g</translation>
    </message>
    <message>
        <source>载入--演示文本</source>
        <translation>Load the &amp;demo text</translation>
    </message>
    <message>
        <source>载入----提示音</source>
        <translation>Load the prompt tones</translation>
    </message>
    <message>
        <source>时间线</source>
        <translation>Timeline</translation>
    </message>
    <message>
        <source>会话时间线：每帧的发送、接收与播音时间。快捷键：Ctrl+T</source>
        <translation>The session&apos;s timeline: when each frame was sent, received and spoken. Key: Ctrl+T</translation>
    </message>
    <message>
        <source>内部测试</source>
        <translation>Internal test</translation>
    </message>
    <message>
        <source>内部连续播放</source>
        <translation>Continuous playback</translation>
    </message>
    <message>
        <source>内部版本查询</source>
        <translation>Version query</translation>
    </message>
    <message>
        <source>连续播放秒数</source>
        <translation>Seconds of continuous playback</translation>
    </message>
    <message>
        <source>每</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>重复播放--测试用</source>
        <translation>Repeat (for tests)</translation>
    </message>
    <message>
        <source>芯片状态</source>
        <translation>Chip state</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>无对应设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>停止内部测试</source>
        <translation>Stop the internal test</translation>
    </message>
    <message>
        <source>常用帧</source>
        <translation>Saved frames</translation>
    </message>
    <message>
        <source>常用帧：保存的帧，一键发送或定时重复。快捷键：Ctrl+1…Ctrl+9 发送前九个</source>
        <translation>Saved frames: sent with one click, or repeated on a timer. Keys: Ctrl+1…Ctrl+9 send the first nine</translation>
    </message>
    <message>
        <source>记住发送文本</source>
        <translation>Remember send text</translation>
    </message>
    <message>
        <source>初始默认文本.txt为空时，下次启动时发送文本框保留本次的文本</source>
        <translation>When 初始默认文本.txt is empty, the send text box keeps this text at the next start</translation>
    </message>
    <message>
        <source>发送 %1</source>
        <translation>Sends %1</translation>
    </message>
    <message>
        <source>发送文本超过%1个字符，未记住；下次启动时发送文本框不保留它</source>
        <translation>The send text is longer than %1 characters and is not remembered; the send text box will not keep it at the next start</translation>
    </message>
</context>
<context>
    <name>ui::LabelStatusBar</name>
    <message>
        <source>端口状态</source>
        <translation>Port status</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>
（点击关闭此提示）</source>
        <translation>
(click to dismiss)</translation>
    </message>
</context>
<context>
    <name>ui::LevelSlider</name>
    <message>
        <source>%1：%2（%3）</source>
        <translation>%1: %2 (%3)</translation>
    </message>
</context>
<context>
    <name>ui::LogFindBar</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>上一个（Shift+Enter）</source>
        <translation>Previous (Shift+Enter)</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>下一个（Enter）</source>
        <translation>Next (Enter)</translation>
    </message>
    <message>
        <source>关闭查找</source>
        <translation>Close find</translation>
    </message>
    <message>
        <source>关闭查找（Esc）</source>
        <translation>Close find (Esc)</translation>
    </message>
    <message>
        <source>无匹配</source>
        <translation>No match</translation>
    </message>
    <message>
        <source>查找中…</source>
        <translation>Finding…</translation>
    </message>
    <message>
        <source>计数中…</source>
        <translation>Counting…</translation>
    </message>
    <message>
        <source>第 %1 个，共 %2 个</source>
        <translation>%1 of %2</translation>
    </message>
</context>
<context>
    <name>ui::LogView</name>
    <message>
        <source>代码页936文本，与LOG.txt相同 (*.txt)</source>
        <translation>Code page 936 text, as LOG.txt (*.txt)</translation>
    </message>
    <message>
        <source>UTF-8文本 (*.txt)</source>
        <translation>UTF-8 text (*.txt)</translation>
    </message>
    <message>
        <source>工作记录另存为</source>
        <translation>Save the work log as</translation>
    </message>
    <message>
        <source>工作记录.txt</source>
        <translation>work log.txt</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select &amp;all</translation>
    </message>
    <message>
        <source>查找…</source>
        <translation>&amp;Find…</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>&amp;Save as…</translation>
    </message>
    <message>
        <source>复制为十六进制</source>
        <translation>Copy as &amp;hex</translation>
    </message>
    <message>
        <source>复制为C数组</source>
        <translation>Copy as C a&amp;rray</translation>
    </message>
    <message>
        <source>在时间线中显示</source>
        <translation>Show in &amp;Timeline</translation>
    </message>
    <message>
        <source>保存为常用帧</source>
        <translation>&amp;Keep as a saved frame</translation>
    </message>
</context>
<context>
    <name>ui::SavedFramesPanel</name>
    <message>
        <source>格式不匹配，不是16进制数值</source>
        <translation>The bytes do not match the format: they are not hex values</translation>
    </message>
    <message>
        <source>常用帧</source>
        <translation>Saved frames</translation>
    </message>
    <message>
        <source>编辑常用帧</source>
        <translation>Saved frame to change</translation>
    </message>
    <message>
        <source>停止重复</source>
        <translation>Stop repeating</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Unicode小头</source>
        <translation>Unicode little-endian</translation>
    </message>
    <message>
        <source>Unicode大头</source>
        <translation>Unicode big-endian</translation>
    </message>
    <message>
        <source> 毫秒</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>应答后即发</source>
        <translation>at the answer</translation>
    </message>
    <message>
        <source>直到停止</source>
        <translation>until stopped</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>文本编码</source>
        <translation>Text encoding</translation>
    </message>
    <message>
        <source>重复间隔</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>发送次数</source>
        <translation>Times</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>保存修改</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>%1 次</source>
        <translation>%1 times</translation>
    </message>
    <message>
        <source>（每 %1 毫秒，%2）</source>
        <translation> (every %1 ms, %2)</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>
快捷键：Ctrl+%1</source>
        <translation>
Key: Ctrl+%1</translation>
    </message>
    <message>
        <source>（新的常用帧）</source>
        <translation>(a new saved frame)</translation>
    </message>
    <message>
        <source>文本须有 1 到 %1 个字符</source>
        <translation>A text has 1 to %1 characters</translation>
    </message>
    <message>
        <source>一个常用帧最多 %1 个字节</source>
        <translation>A saved frame has at most %1 bytes</translation>
    </message>
    <message>
        <source>帧%1</source>
        <translation>Frame %1</translation>
    </message>
    <message>
        <source>最多保存 %1 个常用帧</source>
        <translation>At most %1 frames can be saved</translation>
    </message>
    <message>
        <source>已添加“%1”</source>
        <translation>“%1” added</translation>
    </message>
    <message>
        <source>已保存“%1”</source>
        <translation>“%1” saved</translation>
    </message>
    <message>
        <source>已添加“%1”：可改名称与重复，再按“保存修改”</source>
        <translation>“%1” added: change its name and repeat, then press Save changes</translation>
    </message>
    <message>
        <source>重复发送中：已发 %1 帧</source>
        <translation>Repeating: %1 frames sent</translation>
    </message>
    <message>
        <source>重复发送中：已发 %1 / %2 帧</source>
        <translation>Repeating: %1 of %2 frames sent</translation>
    </message>
    <message>
        <source>重复发送结束：共发 %1 帧</source>
        <translation>Repeat over: %1 frames sent</translation>
    </message>
</context>
<context>
    <name>ui::TimelinePlot</name>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>会话时间线图</source>
        <translation>The session&apos;s timeline</translation>
    </message>
    <message>
        <source>每帧一行：从发送到接收（41）再到空闲（4F）；滚轮缩放，拖动滚动</source>
        <translation>One row a frame: from sending to received (41) and on to idle (4F); the wheel zooms, dragging scrolls</translation>
    </message>
    <message>
        <source>尚无发出的帧</source>
        <translation>No frame sent yet</translation>
    </message>
    <message>
        <source>第 %1 帧，%2 字节</source>
        <translation>Frame %1, %2 bytes</translation>
    </message>
    <message>
        <source>发送：%1</source>
        <translation>Sent: %1</translation>
    </message>
    <message>
        <source>线路结束：%1（+%2）</source>
        <translation>Off the line: %1 (+%2)</translation>
    </message>
    <message>
        <source>应答 %1：%2（线路结束后 %3）</source>
        <translation>Reply %1: %2 (%3 after it was off the line)</translation>
    </message>
    <message>
        <source>接收 %1 ms</source>
        <translation>received in %1 ms</translation>
    </message>
    <message>
        <source>播音 %1 秒</source>
        <translation>spoken for %1 s</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>接收失败</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>…共 %1 个应答</source>
        <translation>… %1 replies in all</translation>
    </message>
    <message>
        <source>播音被打断：%1</source>
        <translation>Speech cut short: %1</translation>
    </message>
    <message>
        <source>暂停 %1 秒</source>
        <translation>Paused %1 s</translation>
    </message>
</context>
<context>
    <name>ui::TimelineTableModel</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>发送时间</source>
        <translation>Sent at</translation>
    </message>
    <message>
        <source>字节数</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>接收(ms)</source>
        <translation>Received (ms)</translation>
    </message>
    <message>
        <source>播音(秒)</source>
        <translation>Spoken (s)</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>待机</source>
        <translation>standby</translation>
    </message>
    <message>
        <source>缓存播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>版本查询</source>
        <translation>version query</translation>
    </message>
    <message>
        <source>唤醒</source>
        <translation>Wake up</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>…（共%1个）</source>
        <translation>… (%1 in all)</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>播音结束</source>
        <translation>Speech ended</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>Synthesis</translation>
    </message>
    <message>
        <source>存缓存</source>
        <translation>Cache store</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>被新帧打断</source>
        <translation>Replaced by a new frame</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>无时间</source>
        <translation>no time</translation>
    </message>
</context>
<context>
    <name>ui::TimelineWindow</name>
    <message>
        <source>会话时间线</source>
        <translation>Session timeline</translation>
    </message>
    <message>
        <source>帧表</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>跟随</source>
        <translation>&amp;Follow</translation>
    </message>
    <message>
        <source>导出图片…</source>
        <translation>Export &amp;image…</translation>
    </message>
    <message>
        <source>导出表格…</source>
        <translation>Export &amp;table…</translation>
    </message>
    <message>
        <source>无法生成 PNG 图片</source>
        <translation>The PNG image could not be made</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png);;SVG 图片 (*.svg)</source>
        <translation>PNG image (*.png);;SVG image (*.svg)</translation>
    </message>
    <message>
        <source>导出表格</source>
        <translation>Export table</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV table (*.csv)</translation>
    </message>
    <message>
        <source>图片未能保存到 %1：%2</source>
        <translation>The image could not be saved to %1: %2</translation>
    </message>
    <message>
        <source>表格未能保存到 %1：%2</source>
        <translation>The table could not be saved to %1: %2</translation>
    </message>
    <message>
        <source>原因不明</source>
        <translation>reason unknown</translation>
    </message>
    <message>
        <source>下一个异常帧(&amp;N)</source>
        <translation>&amp;Next problem frame</translation>
    </message>
    <message>
        <source>选中下一个接收失败或无应答的帧</source>
        <translation>Select the next frame that was refused or went unanswered</translation>
    </message>
    <message>
        <source>没有接收失败或无应答的帧</source>
        <translation>No frame was refused or went unanswered</translation>
    </message>
    <message>
        <source>打开记录…</source>
        <translation>Open Record…</translation>
    </message>
    <message>
        <source>在新窗口中显示 LOG.txt 的一块：记录下或监听到的会话</source>
        <translation>Show a block of a LOG.txt in a new window: a recorded or listened session</translation>
    </message>
    <message>
        <source>会话时间线 — %1（第 %2 块，共 %3 块）</source>
        <translation>Session Timeline — %1 (block %2 of %3)</translation>
    </message>
    <message>
        <source>块 </source>
        <translation>Block </translation>
    </message>
    <message>
        <source>记录的块</source>
        <translation>Block of the record</translation>
    </message>
    <message>
        <source>有的记录没有时间（显示时间未勾选），按顺序排列</source>
        <translation>some records have no time (Show Time was off): they are shown in order</translation>
    </message>
    <message>
        <source>%1 条记录不完整，未显示</source>
        <translation>%1 incomplete records are not shown</translation>
    </message>
    <message>
        <source>文件太大，只显示了前面的部分</source>
        <translation>the file is too large: only its beginning is shown</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>双击一行，显示这一帧在文件中的记录</source>
        <translation>Double-click a row to see that frame's record in the file</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open Record</translation>
    </message>
    <message>
        <source>记录 (*.txt);;所有文件 (*)</source>
        <translation>Records (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>记录 %1 未能打开：%2</source>
        <translation>The record %1 could not be opened: %2</translation>
    </message>
    <message>
        <source>记录 %1 的第 %2–%3 行未能读出：%4</source>
        <translation>Lines %2–%3 of the record %1 could not be read: %4</translation>
    </message>
    <message>
        <source>第 %1 帧：%2 的第 %3–%4 行</source>
        <translation>Frame %1: lines %3–%4 of %2</translation>
    </message>
</context>
</TS>
